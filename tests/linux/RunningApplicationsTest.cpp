#include "LinuxTestSupport.h"

#include "platform/linux/LinuxWorkspace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using platform::RunningApplication;
using platform::linuxbackend::LinuxWorkspace;
namespace fs = std::filesystem;

namespace {

class RunningApplicationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { linux_tests::PrivateBus::address(); }
};

struct Bundle {
    std::string folder;
    std::map<std::string, std::string> keys;
};

struct Case {
    std::string label;
    std::vector<Bundle> bundles;
    std::vector<std::string> bareFolders; // named like bundles, without Info.plist
    std::string executable;
    std::string busNames; // owned by the process, comma-separated
    std::optional<std::string> identifier;
    std::optional<std::string> bundleFolder;
    std::string localizedName;
    bool removeExecutableOnceStarted = false; // as an update in place does
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"bundle",
         {{"Foo.app", {{"CFBundleIdentifier", "com.example.Foo"}, {"CFBundleName", "Foo Name"}}}},
         {},
         "Foo.app/Contents/MacOS/Foo",
         "",
         "com.example.Foo",
         "Foo.app",
         "Foo Name"},
        {"bundle before bus name",
         {{"Bar.app", {{"CFBundleIdentifier", "com.example.Bar"}}}},
         {},
         "Bar.app/Contents/MacOS/Bar",
         "com.example.BarOnBus",
         "com.example.Bar",
         "Bar.app",
         "Bar"},
        {"innermost bundle",
         {{"Outer.app", {{"CFBundleIdentifier", "com.example.Outer"}}},
          {"Outer.app/Contents/Helpers/Inner.app", {{"CFBundleIdentifier", "com.example.Inner"}}}},
         {},
         "Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner",
         "",
         "com.example.Inner",
         "Outer.app/Contents/Helpers/Inner.app",
         "inner"},
        {"folder named .app without Info.plist",
         {{"Host.app", {{"CFBundleIdentifier", "com.example.Host"}}}},
         {"Host.app/Contents/Resources/Tools.app"},
         "Host.app/Contents/Resources/Tools.app/tool",
         "",
         "com.example.Host",
         "Host.app",
         "tool"},
        {"bundle without identifier, bus name",
         {{"Anon.app", {{"CFBundleName", "Anon Name"}}}},
         {},
         "Anon.app/Contents/MacOS/anon",
         "com.example.AnonOnBus",
         "com.example.AnonOnBus",
         "Anon.app",
         "Anon Name"},
        {"bus name",
         {},
         {},
         "bin/busowner",
         "com.example.BusOwner",
         "com.example.BusOwner",
         std::nullopt,
         "busowner"},
        {"shortest of several bus names",
         {},
         {},
         "bin/manynames",
         "com.example.Long.Name,com.example.Short",
         "com.example.Short",
         std::nullopt,
         "manynames"},
        {"bus name with two parts",
         {},
         {},
         "bin/twoparts",
         "org.twoparts",
         std::nullopt,
         std::nullopt,
         "twoparts"},
        {"nothing", {}, {}, "bin/plain", "", std::nullopt, std::nullopt, "plain"},
        {"bundle whose executable was replaced",
         {{"Updated.app", {{"CFBundleIdentifier", "com.example.Updated"}}}},
         {},
         "Updated.app/Contents/MacOS/Updated",
         "",
         "com.example.Updated",
         "Updated.app",
         "Updated",
         true},
    };
    return table;
}

void placeExecutable(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::error_code error;
    fs::create_hard_link(linux_tests::helperProgram(), path, error);
    if (error)
        fs::copy_file(linux_tests::helperProgram(), path);
}

std::vector<std::string> split(const std::string& names) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(names);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

const RunningApplication* find(const std::vector<RunningApplication>& apps, pid_t pid) {
    for (const auto& app : apps)
        if (app.processIdentifier == pid)
            return &app;
    return nullptr;
}

} // namespace

TEST_F(RunningApplicationsTest, IdentifiesEachProcessByBundleThenBusNameThenNothing) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    std::vector<linux_tests::ChildProcess> children;
    for (const Case& c : cases()) {
        const std::string base = root + "/" + std::to_string(children.size()) + "/";
        for (const Bundle& bundle : c.bundles)
            dir.writeFile(base.substr(root.size() + 1) + bundle.folder + "/Contents/Info.plist",
                          linux_tests::infoPlist(bundle.keys));
        for (const std::string& folder : c.bareFolders)
            fs::create_directories(base + folder);
        placeExecutable(base + c.executable);
        children.push_back(linux_tests::startHelper("own", {{"TOLVANE_HELPER_NAMES", c.busNames}},
                                                    base + c.executable));
    }
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const std::string expected = root + "/" + std::to_string(i) + "/" + cases()[i].executable;
        ASSERT_TRUE(linux_tests::waitUntil([&] {
            if (!linux_tests::executableOf(children[i].pid()).starts_with(expected))
                return false;
            for (const auto& name : split(cases()[i].busNames))
                if (!linux_tests::busNameHasOwner(name))
                    return false;
            return true;
        })) << cases()[i].label
            << " never got ready";
    }

    for (std::size_t i = 0; i < cases().size(); ++i)
        if (cases()[i].removeExecutableOnceStarted)
            fs::remove(root + "/" + std::to_string(i) + "/" + cases()[i].executable);

    LinuxWorkspace workspace;
    const auto apps = workspace.runningApplications();
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.label);
        const RunningApplication* app = find(apps, children[i].pid());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->bundleIdentifier, c.identifier);
        if (c.bundleFolder) {
            ASSERT_TRUE(app->bundleURL);
            EXPECT_EQ(app->bundleURL->path(),
                      root + "/" + std::to_string(i) + "/" + *c.bundleFolder);
            EXPECT_TRUE(app->bundleURL->hasDirectoryPath());
        } else {
            EXPECT_FALSE(app->bundleURL);
        }
        EXPECT_EQ(app->localizedName, c.localizedName);
        EXPECT_EQ(app->activationPolicy, platform::ActivationPolicy::Prohibited);

        const auto single = workspace.runningApplicationWithProcessIdentifier(children[i].pid());
        ASSERT_TRUE(single);
        EXPECT_EQ(single->bundleIdentifier, app->bundleIdentifier);
        EXPECT_EQ(single->bundleURL, app->bundleURL);
        EXPECT_EQ(single->localizedName, app->localizedName);
    }
}

TEST_F(RunningApplicationsTest, ListsOnlyLiveProcessesOfTheCurrentUser) {
    LinuxWorkspace workspace;
    auto apps = workspace.runningApplications();
    EXPECT_NE(find(apps, getpid()), nullptr);

    std::optional<pid_t> ended;
    {
        linux_tests::ChildProcess child("/bin/true", {});
        ended = child.pid();
        child.waitForExit();
    }
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(*ended));
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(0));
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(-1));

    std::ifstream kthreadd("/proc/2/comm");
    std::string comm;
    if (std::getline(kthreadd, comm) && comm == "kthreadd") {
        EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(2)) << "a kernel thread";
        EXPECT_EQ(find(workspace.runningApplications(), 2), nullptr);
    }

    if (getuid() != 0)
        GTEST_SKIP() << "starting a process of another user needs root";
    const uid_t other = 54321;
    auto foreign =
        linux_tests::startHelper("foreign", {{"TOLVANE_HELPER_UID", std::to_string(other)}});
    ASSERT_TRUE(linux_tests::waitUntil([&] {
        std::ifstream status("/proc/" + std::to_string(foreign.pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Uid:", 0) == 0)
                return line.find(std::to_string(other)) != std::string::npos;
        return false;
    }));
    EXPECT_EQ(find(workspace.runningApplications(), foreign.pid()), nullptr);
    EXPECT_FALSE(workspace.runningApplicationWithProcessIdentifier(foreign.pid()));
}
