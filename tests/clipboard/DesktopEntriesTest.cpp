#include "ClipboardFixture.h"
#include "app/AppDelegate.h"
#include "layout/SystemLayout.h"
#include "support/FreedesktopRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using clipboard_tests::ClipboardFixture;
using Names = std::vector<std::string>;

// The freedesktop layout below the test's system root: system entries of both data folders, a
// hidden one, an application the user installed in the home folder, and the user's own copy of
// a system entry.
struct DesktopFixture : ClipboardFixture {
    std::string editor, calculator, hidden, zedSystem, zedUser, foo;

    static std::string entry(const std::string& keys) {
        return testing_support::desktopEntryText(keys);
    }
    DesktopFixture() {
        t.platform->locations = testing_support::freedesktopLayout(t.dir.path());
        editor = t.dir.writeFile("system/usr/share/applications/org.gnome.TextEditor.desktop",
                                 entry("Name=Text Editor\nExec=/usr/bin/gnome-text-editor\n"));
        t.dir.writeFile("system/usr/share/applications/xterm.desktop",
                        entry("Name=Xterm\nExec=/usr/bin/xterm\n"));
        hidden = t.dir.writeFile("system/usr/share/applications/helper.desktop",
                                 entry("Name=Helper\nExec=/usr/bin/helper\nNoDisplay=true\n"));
        calculator = t.dir.writeFile("system/usr/local/share/applications/calc.desktop",
                                     entry("Name=calculator\nExec=/usr/local/bin/calc\n"));
        zedSystem = t.dir.writeFile("system/usr/share/applications/zed.desktop",
                                    entry("Name=Zed\nExec=/usr/bin/zed\n"));
        zedUser = t.dir.writeFile("home/.local/share/applications/zed.desktop",
                                  entry("Name=Zed Custom\nExec=/usr/bin/zed --custom\n"));
        const std::string program = t.dir.writeFile("home/.local/opt/Foo/foo", "#!/bin/sh\n");
        ::chmod(program.c_str(), 0755);
        foo = t.dir.writeFile("home/.local/share/applications/foo.desktop",
                              entry("Name=Foo\nExec=" + program + "\n"));
    }
};

Names rowTitles(const platform::Menu& menu, int state) {
    Names out;
    for (const auto& row : menu.itemArray())
        if (row->action == "clipboardApplicationClicked:" && row->state == state)
            out.push_back(row->title);
    return out;
}

platform::Menu& blacklistMenu(AppDelegate& delegate) {
    delegate.buildStatusMenu(false);
    return *delegate.mainMenu->itemWithTitle("Clipboard")
                ->submenu->itemWithTitle("Blacklist Apps")
                ->submenu;
}

TEST(ClipboardDesktopEntries, RowsShowTheEntriesNamesSortedAndCarryTheirPaths) {
    DesktopFixture f;
    AppDelegate delegate;
    const platform::Menu& menu = blacklistMenu(delegate);
    EXPECT_EQ(rowTitles(menu, 0),
              (Names{"calculator", "Foo", "Text Editor", "Xterm", "Zed Custom"}))
        << "shown entries of every data folder and the catalogue, the user's copy standing for "
           "the system's, sorted by lower-case name";
    for (const auto& row : menu.itemArray()) {
        if (row->title == "Text Editor") {
            EXPECT_EQ(row->toolTip, f.editor);
        }
        if (row->title == "Zed Custom") {
            EXPECT_EQ(row->toolTip, f.zedUser);
        }
    }
}

TEST(ClipboardDesktopEntries, ABlacklistedEntryInFrontIsSkippedAndStoredByItsEntryUrl) {
    DesktopFixture f;
    AppDelegate delegate;
    delegate.performAction(*blacklistMenu(delegate).itemWithTitle("Text Editor"));
    EXPECT_EQ(f.storedBlacklist(), Names{"file://" + f.editor});
    EXPECT_EQ(rowTitles(blacklistMenu(delegate), 1), Names{"Text Editor"});

    platform::RunningApplication editor, other;
    editor.processIdentifier = 10;
    editor.bundleURL = platform::Url::fileURLWithPath(f.editor, false);
    other.processIdentifier = 11;
    other.bundleURL = platform::Url::fileURLWithPath(f.calculator, false);
    f.t.workspace.applications = {editor, other};
    f.t.workspace.frontmostIndex = 0;
    platform::MenuItem enable("Enable", "clipboardEnabled:");
    delegate.clipboardEnabled(enable);

    f.copyText("typed in the editor");
    delegate.pollClipboard();
    f.t.workspace.frontmostIndex = 1;
    f.copyText("typed in the calculator");
    delegate.pollClipboard();
    EXPECT_EQ(delegate.clipboardModel.clipboardData, Names{"typed in the calculator"});
}

} // namespace
