#include "LinuxTestSupport.h"

#include "platform/linux/LinuxWorkspace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>
#include <unistd.h>

using platform::ActivationPolicy;
using platform::linuxbackend::DesktopInfoProvider;
using platform::linuxbackend::LinuxWorkspace;

namespace {

// Plays the display server: the windows of other programs and desktop switches.
class ScriptedDesktop : public DesktopInfoProvider {
public:
    std::map<pid_t, ActivationPolicy> policies;
    std::optional<pid_t> active;
    std::function<void()> changed;

    ActivationPolicy activationPolicyOf(pid_t pid) const override {
        auto found = policies.find(pid);
        return found == policies.end() ? ActivationPolicy::Prohibited : found->second;
    }
    std::optional<pid_t> activeWindowPid() const override { return active; }
    void onCurrentDesktopChanged(std::function<void()> handler) override {
        changed = std::move(handler);
    }
};

class DesktopProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
};

} // namespace

TEST_F(DesktopProviderTest, PolicyAndFrontmostComeFromTheDesktop) {
    LinuxWorkspace workspace;
    EXPECT_FALSE(workspace.frontmostApplication());
    for (const auto& app : workspace.runningApplications())
        EXPECT_EQ(app.activationPolicy, ActivationPolicy::Prohibited) << app.processIdentifier;

    auto desktop = std::make_shared<ScriptedDesktop>();
    desktop->policies[getpid()] = ActivationPolicy::Regular;
    workspace.setDesktopProvider(desktop);
    for (const auto& app : workspace.runningApplications())
        EXPECT_EQ(app.activationPolicy, app.processIdentifier == getpid()
                                            ? ActivationPolicy::Regular
                                            : ActivationPolicy::Prohibited);
    EXPECT_FALSE(workspace.frontmostApplication()) << "no active window";

    desktop->active = getpid();
    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, getpid());
    EXPECT_EQ(front->activationPolicy, ActivationPolicy::Regular);

    pid_t gone = 0;
    {
        linux_tests::ChildProcess child("/bin/true", {});
        gone = child.pid();
        child.waitForExit();
    }
    desktop->active = gone;
    EXPECT_FALSE(workspace.frontmostApplication()) << "the active window's process has ended";
}

TEST_F(DesktopProviderTest, DesktopChangesReachActiveSpaceObserversOnTheMainThread) {
    LinuxWorkspace workspace;
    auto desktop = std::make_shared<ScriptedDesktop>();
    workspace.setDesktopProvider(desktop);
    ASSERT_TRUE(desktop->changed);

    std::vector<std::string> calls;
    std::vector<bool> onMainThread;
    const auto first = workspace.addActiveSpaceDidChangeObserver([&] {
        calls.push_back("first");
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });
    workspace.addActiveSpaceDidChangeObserver([&] { calls.push_back("second"); });
    workspace.addWillSleepObserver([&] { calls.push_back("sleep"); });

    desktop->changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    std::thread([&] { desktop->changed(); }).join();
    EXPECT_TRUE(calls.empty()) << "delivered on the caller's thread";
    ASSERT_TRUE(linux_tests::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));

    calls.clear();
    workspace.removeObserver(first);
    desktop->changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // A replaced provider no longer speaks for the desktop.
    auto old = desktop->changed;
    workspace.setDesktopProvider(std::make_shared<ScriptedDesktop>());
    calls.clear();
    old();
    EXPECT_TRUE(calls.empty());
}

TEST_F(DesktopProviderTest, AnObserverMayRemoveAnotherWhileBeingCalled) {
    LinuxWorkspace workspace;
    auto desktop = std::make_shared<ScriptedDesktop>();
    workspace.setDesktopProvider(desktop);
    std::vector<std::string> calls;
    platform::ObserverId second = 0;
    workspace.addActiveSpaceDidChangeObserver([&] {
        calls.push_back("first");
        workspace.removeObserver(second);
    });
    second = workspace.addActiveSpaceDidChangeObserver([&] { calls.push_back("second"); });
    desktop->changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(DesktopProviderTest, AProviderOutlivingTheWorkspaceCallsNothing) {
    auto desktop = std::make_shared<ScriptedDesktop>();
    bool called = false;
    {
        LinuxWorkspace workspace;
        workspace.setDesktopProvider(desktop);
        workspace.addActiveSpaceDidChangeObserver([&] { called = true; });
    }
    desktop->changed();
    EXPECT_FALSE(called);
}

// The policy alone is what the re-stacking of the dim window asks twice a second: it must
// agree with the full description and never wait on the session bus.
TEST_F(DesktopProviderTest, PolicyAloneAgreesWithTheFullDescriptionWithoutAskingTheBus) {
    int busAsked = 0;
    platform::linuxbackend::WorkspaceBuses buses;
    buses.session = [&] {
        ++busAsked;
        return QDBusConnection::sessionBus();
    };
    LinuxWorkspace workspace(buses);
    pid_t gone = 0;
    {
        linux_tests::ChildProcess child("/bin/true", {});
        gone = child.pid();
        child.waitForExit();
    }
    EXPECT_EQ(workspace.activationPolicyOfProcess(getpid()), ActivationPolicy::Prohibited)
        << "no provider";

    auto desktop = std::make_shared<ScriptedDesktop>();
    desktop->policies = {{getpid(), ActivationPolicy::Regular}, {gone, ActivationPolicy::Regular}};
    workspace.setDesktopProvider(desktop);
    const struct {
        pid_t pid;
        std::optional<ActivationPolicy> policy;
    } table[] = {{getpid(), ActivationPolicy::Regular},
                 {getppid(), ActivationPolicy::Prohibited},
                 {gone, std::nullopt},
                 {0, std::nullopt},
                 {-1, std::nullopt}};
    for (const auto& row : table) {
        EXPECT_EQ(workspace.activationPolicyOfProcess(row.pid), row.policy) << row.pid;
        EXPECT_EQ(busAsked, 0) << row.pid;
    }
    // The full description (this test program lies in no bundle) does look on the bus.
    for (const auto& row : table) {
        const auto full = workspace.runningApplicationWithProcessIdentifier(row.pid);
        EXPECT_EQ(full ? std::optional(full->activationPolicy) : std::nullopt, row.policy)
            << row.pid;
    }
    EXPECT_GT(busAsked, 0);
}
