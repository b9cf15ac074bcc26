// The real program's clipboard tools on the headless sway: what it records with which
// application in front, what Clear Formatting leaves for the other clients, and how it holds up
// against copies built to hurt.
#include "wayland/WaylandSupport.h"

#include "clipboard/DVClipboard.h"
#include "formats/PropertyList.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "support/FreedesktopRoot.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr const char* plainType = "text/plain;charset=utf-8";
constexpr const char* otherAppId = "org.tolvane.test.OtherClient";

// The history the program stored, newest first.
std::vector<std::string> storedHistory(testing_support::TempDir& dir) {
    platform::UserDefaults defaults(dir / "config/com.drevalo.Tolvane.plist");
    const auto bytes = defaults.dataForKey(keys::ClipboardContent);
    if (!bytes)
        return {};
    const auto value = platform::plist::decode(*bytes);
    if (!value)
        return {};
    return DVClipboard::decodeHistory(*value).value_or(std::vector<std::string>{});
}

// A history for a failure message: each entry's start and length.
std::string described(const std::vector<std::string>& history) {
    std::string out;
    for (const auto& entry : history)
        out += "\"" + entry.substr(0, 60) + "\" (" + std::to_string(entry.size()) + " bytes)\n";
    return out;
}

// The pid and app_id of the window sway has focused (an app_id it does not know is empty).
struct Focused {
    qint64 pid = 0;
    std::string appId;
};
std::optional<Focused> findFocused(const QJsonObject& node) {
    if (node.value("focused").toBool() && node.value("pid").toInteger() > 0)
        return Focused{node.value("pid").toInteger(),
                       node.value("app_id").toString().toStdString()};
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(children).toArray())
            if (auto found = findFocused(child.toObject()))
                return found;
    return std::nullopt;
}
std::optional<Focused> focusedWindow() {
    const auto tree = QJsonDocument::fromJson(
        QByteArray::fromStdString(wl::run("swaymsg", {"-r", "-t", "get_tree"})));
    return findFocused(tree.object());
}
bool waitForFocus(const wl::Child& client) {
    return wl::waitUntil(
        [&] {
            const auto focused = focusedWindow();
            return focused && focused->pid == const_cast<wl::Child&>(client).process().processId();
        },
        15000);
}

// Whether the screen shows the program's blue tint at "90% Intensity" over a white window there,
// as the compositor blends it.
bool tinted(int x, int y) {
    const QImage shot = wl::screenshot();
    if (shot.isNull())
        return false;
    const QRgb pixel = shot.pixel(x, y);
    return std::abs(qRed(pixel) - 157) <= 2 && std::abs(qGreen(pixel) - 195) <= 2 &&
           std::abs(qBlue(pixel) - 232) <= 2;
}

// The white window of another application with the given app_id (empty: none at all).
std::unique_ptr<wl::Child> startWhiteClientWithAppId(const std::string& log,
                                                     const std::string& appId) {
    return std::make_unique<wl::Child>(
        TOLVANE_WAYLAND_WHITE_CLIENT_HELPER, QStringList{},
        std::map<QString, QString>{{"TOLVANE_WHITE_CLIENT_LOG", QString::fromStdString(log)},
                                   {"TOLVANE_WHITE_CLIENT_APP_ID", QString::fromStdString(appId)},
                                   {"QT_QPA_PLATFORM", "wayland"},
                                   {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"}});
}

// A copy by another application whose answers are chosen by the copier's options.
std::unique_ptr<wl::Child> startCopierWith(const std::map<std::string, std::string>& types,
                                           std::map<QString, QString> options = {}) {
    QString offered;
    for (const auto& [type, bytes] : types)
        offered += (offered.isEmpty() ? "" : "|") + QString::fromStdString(type + "\t" + bytes);
    options["TOLVANE_COPIER_TYPES"] = offered;
    return std::make_unique<wl::Child>(TOLVANE_WAYLAND_COPIER_HELPER, QStringList{}, options);
}

// A copy that stays on the clipboard until the program has looked (the poll's second, and
// more), then leaves.
void copyAndWait(const std::map<std::string, std::string>& types,
                 const std::map<QString, QString>& options = {}) {
    auto copier = startCopierWith(types, options);
    wl::settle(2500);
}

// The real program on sway, with its applications in this test's data folder (desktop entries
// under <dir>/home/.local/share/applications) and the given applications blacklisted.
class ProgramOnSway {
public:
    ProgramOnSway(testing_support::TempDir& dir, const std::map<std::string, bool>& bools,
                  const std::vector<std::string>& blacklisted = {},
                  const std::map<std::string, std::string>& strings = {}) {
        const std::string config = dir.makeDir("config");
        if (!blacklisted.empty()) {
            std::vector<platform::Url> urls;
            for (const auto& path : blacklisted)
                urls.push_back(platform::Url::fileURLWithPath(path, false));
            platform::UserDefaults defaults(config + "/com.drevalo.Tolvane.plist");
            const auto bytes = platform::plist::encodeBinary(DVClipboard::encodeApplications(urls));
            defaults.setObject(platform::PlistValue(*bytes),
                               keys::ClipboardBlacklistedApplications);
            defaults.synchronize();
        }
        // The program takes its data folder from the environment it inherits.
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "home/.local/share"));
        child_ = wl::startProgram(dir, bools, strings, std::getenv("WAYLAND_DISPLAY"));
        if (before.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", before);
    }
    wl::Child& child() { return *child_; }
    // Peak and current resident memory of the program, in kilobytes.
    long status(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(child_->process().processId()) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0)
                return std::stol(line.substr(std::strlen(field)));
        return -1;
    }
    void resetPeak() const {
        std::ofstream("/proc/" + std::to_string(child_->process().processId()) + "/clear_refs")
            << "5";
    }

private:
    std::unique_ptr<wl::Child> child_;
};

std::string entryFor(testing_support::TempDir& dir, const std::string& appId,
                     const std::string& name) {
    return testing_support::writeDesktopEntry(
        dir, "home/.local/share/applications/" + appId + ".desktop",
        "Name=" + name + "\nExec=/usr/bin/true\n");
}

class WlProgramClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wl::haveSway())
            GTEST_SKIP() << "needs the headless sway of scripts/wayland-session.sh";
    }
};

// The copy of another client is recorded by which application is in front: not with the
// blacklisted one, yes with another, and not with a window that names no application (it is no
// front application the blacklist could be checked against).
TEST_F(WlProgramClipboard, TheApplicationInFrontDecidesWhetherACopyIsRecorded) {
    testing_support::TempDir dir;
    const std::string vault = entryFor(dir, wl::whiteClientAppId, "Vault");
    entryFor(dir, otherAppId, "Notes");
    auto blacklistedApp = startWhiteClientWithAppId(dir / "vault-presses", wl::whiteClientAppId);
    ASSERT_TRUE(waitForFocus(*blacklistedApp));
    ProgramOnSway program(dir, {{keys::ClipboardEnabled, true}}, {vault});
    ASSERT_TRUE(program.child().running());
    wl::settle(1500);

    copyAndWait({{plainType, "copied-in-the-vault-1"}});
    auto otherApp = startWhiteClientWithAppId(dir / "notes-presses", otherAppId);
    ASSERT_TRUE(waitForFocus(*otherApp));
    ASSERT_EQ(focusedWindow()->appId, otherAppId);
    copyAndWait({{plainType, "copied-in-notes-2"}});
    auto namelessApp = startWhiteClientWithAppId(dir / "nameless-presses", "");
    ASSERT_TRUE(waitForFocus(*namelessApp));
    ASSERT_EQ(focusedWindow()->appId, "") << "the window was to tell no app_id";
    copyAndWait({{plainType, "copied-in-a-nameless-window-3"}});
    // Back to the blacklisted application: its window in front again.
    namelessApp.reset();
    otherApp.reset();
    ASSERT_TRUE(waitForFocus(*blacklistedApp));
    copyAndWait({{plainType, "copied-in-the-vault-4"}});

    ASSERT_TRUE(program.child().running());
    const std::string log = program.child().stop();
    EXPECT_EQ(storedHistory(dir), std::vector<std::string>{"copied-in-notes-2"}) << log;
    const std::string stored = wl::fileText(dir / "config/com.drevalo.Tolvane.plist");
    EXPECT_EQ(stored.find("copied-in-the-vault"), std::string::npos);
}

// Formatted text copied by another client is replaced by its plain text, once: the other clients
// then find only plain-text types, the program does not take its own replacement for a new copy,
// and the history holds the text once.
TEST_F(WlProgramClipboard, ClearFormattingLeavesThePlainTextOnceAndRecordsItOnce) {
    testing_support::TempDir dir;
    entryFor(dir, otherAppId, "Notes");
    auto app = startWhiteClientWithAppId(dir / "presses", otherAppId);
    ASSERT_TRUE(waitForFocus(*app));
    ProgramOnSway program(
        dir, {{keys::ClipboardEnabled, true}, {keys::AutoClearClipboardFormattingEnabled, true}});
    ASSERT_TRUE(program.child().running());
    wl::settle(1500);

    // A watcher counts every change of the clipboard from here on: one line each.
    testing_support::TempDir watchDir;
    wl::Child watcher("sh", {"-c", "exec wl-paste --watch sh -c 'cat >/dev/null; echo change' >>" +
                                       QString::fromStdString(watchDir / "changes")});
    wl::settle(500);
    const auto changes = [&] {
        const std::string text = wl::fileText(watchDir / "changes");
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto atStart = changes();
    {
        auto copier = startCopierWith(
            {{"text/html", "<p><b>Bold</b> and <i>plain</i></p>"}, {plainType, "Bold and plain"}});
        // Replaced within the half second of the check; the copier leaves when it is.
        EXPECT_TRUE(wl::waitUntil([&] { return !copier->running(); }, 10000))
            << "the formatted copy was not replaced";
    }
    wl::settle(2500);
    const std::string types = wl::run("wl-paste", {"--list-types"});
    EXPECT_EQ(types.find("text/html"), std::string::npos) << types;
    EXPECT_NE(types.find(plainType), std::string::npos) << types;
    EXPECT_EQ(wl::run("wl-paste", {"--no-newline"}), "Bold and plain");
    // The copy and its replacement, nothing more: the program does not go on rewriting.
    EXPECT_EQ(changes() - atStart, 2) << wl::fileText(watchDir / "changes");

    ASSERT_TRUE(program.child().running());
    watcher.stop();
    const std::string log = program.child().stop();
    EXPECT_EQ(storedHistory(dir), std::vector<std::string>{"Bold and plain"}) << log;
}

// Copies built to hurt cost the program one bounded read each (or, for an offer the compositor
// cannot send, the clipboard's link for a moment): it keeps running, its memory does not follow
// the size offered, and the next ordinary copy is recorded as usual.
TEST_F(WlProgramClipboard, HostileCopiesLeaveTheProgramRecording) {
    testing_support::TempDir dir;
    entryFor(dir, otherAppId, "Notes");
    auto app = startWhiteClientWithAppId(dir / "presses", otherAppId);
    ASSERT_TRUE(waitForFocus(*app));
    ProgramOnSway program(dir, {{keys::ClipboardEnabled, true}, {keys::TintScreenEnabled, true}},
                          {},
                          {{keys::SelectedTintScreenColor, "Blue Color"},
                           {keys::SelectedIntensity, "90% Intensity"}});
    ASSERT_TRUE(program.child().running());
    ASSERT_TRUE(wl::waitUntil([] { return tinted(640, 400); }, 20000)) << "the tint did not show";
    wl::settle(1500);

    const long before = program.status("VmRSS:");
    program.resetPeak();
    copyAndWait({{plainType, "endless words "}}, {{"TOLVANE_COPIER_ENDLESS", "1"}});
    copyAndWait({{plainType, "never written"}}, {{"TOLVANE_COPIER_SILENT", "1"}});
    copyAndWait({{plainType, "late-text-after-10000-types"}},
                {{"TOLVANE_COPIER_FILLER_TYPES", "10000"}});
    copyAndWait({{plainType, "ordinary-copy-after"}});
    ASSERT_TRUE(program.child().running());
    EXPECT_TRUE(tinted(640, 400)) << "the program's other tools went with the clipboard's link";
    // 1 GiB was offered; a read holds at most 8 MiB.
    EXPECT_LT(program.status("VmHWM:") - before, 32 * 1024);

    const std::string log = program.child().stop();
    // Nothing of the 1 GiB or of the silent source. The copy of 10000 types is read when the
    // compositor could send it whole, and otherwise costs the clipboard its link for a moment.
    const auto history = storedHistory(dir);
    const bool expected =
        history == std::vector<std::string>{"ordinary-copy-after"} ||
        history == std::vector<std::string>{"ordinary-copy-after", "late-text-after-10000-types"};
    EXPECT_TRUE(expected) << described(history) << log;
}

} // namespace
