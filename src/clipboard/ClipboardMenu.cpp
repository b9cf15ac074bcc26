#include "app/AppDelegate.h"
#include "platform/Timers.h"

#include "app/MenuRows.h"
#include "base/UnicodeText.h"
#include "cleanup/DVDiskUtility.h"
#include "effects/DesktopRefusal.h"
#include "layout/ApplicationEntries.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "ui/DVDialog.h"
#include "uninstaller/DVApplications.h"

#include <sys/stat.h>

namespace {

constexpr double pollInterval = 1.0;
constexpr std::size_t historyTitleLength = 50;

platform::Pasteboard& pasteboard() {
    return *platform::Platform::current().pasteboard;
}

bool existsAtPath(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The "Blacklist Apps" rows of the last list made, and everything they were made from: while all
// of it is the same, the next list shows the same rows, so they are kept instead of made again.
// Making them again reads every application's name and makes a row per application at each
// opening, and what is made and thrown away at every opening scatters the heap.
struct KeptBlacklistRows {
    std::string foldersStamp; // never empty while rows are kept
    std::vector<platform::Url> catalogue;
    // What the store held for the blacklist, once rows are kept (it may hold nothing).
    std::optional<std::optional<std::vector<std::uint8_t>>> stored;
    unsigned generation = 0;
    std::vector<std::shared_ptr<platform::MenuItem>> rows;
};

KeptBlacklistRows& keptBlacklistRows() {
    static KeptBlacklistRows kept;
    return kept;
}

void stopTimer(std::shared_ptr<platform::Timer>& timer) {
    if (timer)
        timer->invalidate();
    timer.reset();
}

template <class List> bool holdsIndex(const List& list, long index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Recording starts: the one-second poll runs, and where the pasteboard tells of changes it rests
// after a look that found none, until the next change is told. So a copy is still recorded within
// the poll's second of it, several copies within that second record the last, and nothing wakes
// the program while nothing is copied.
void startPoll(AppDelegate& delegate) {
    // The "Blacklist Apps" rows read the stored blacklist only when they are shown: the poll
    // checks it from its first look.
    delegate.clipboardModel.refreshBlacklist();
    AppDelegate* self = &delegate;
    delegate.clipboardChangesTold = pasteboard().setChangeHandler([self] {
        if (AppDelegate::shared() == self)
            self->clipboardChanged();
    });
    delegate.startRepeatingTimer(delegate.clipboardTimer, pollInterval,
                                 &AppDelegate::pollClipboard);
}

void stopPoll(AppDelegate& delegate) {
    if (delegate.clipboardChangesTold)
        pasteboard().setChangeHandler({});
    delegate.clipboardChangesTold = false;
    stopTimer(delegate.clipboardTimer);
}

} // namespace

void AppDelegate::clipboardChanged() {
    if (clipboardModel.isClipboardEnabled && clipboardChangesTold &&
        pasteboard().changeCount() != lastChangeCount)
        startRepeatingTimer(clipboardTimer, pollInterval, &AppDelegate::pollClipboard);
}

void AppDelegate::pollClipboard() {
    auto& board = pasteboard();
    const long count = board.changeCount();
    if (count == lastChangeCount) {
        if (clipboardChangesTold)
            stopTimer(clipboardTimer);
        return;
    }
    lastChangeCount = count;

    const auto& workspace = *platform::Platform::current().workspace;
    if (clipboardModel.blacklistedApplicationsSorted.empty()) {
        // No application is skipped: only whether one is in front matters, not which.
        if (!workspace.hasFrontmostApplication())
            return;
    } else {
        const auto front = workspace.frontmostApplicationBundle();
        if (!front)
            return;
        // An application that no desktop entry describes cannot be on the blacklist, so its
        // copies are recorded; on this desktop many programs have none.
        if (front->bundleURL && !front->bundleURL->isEmpty() &&
            clipboardModel.isBlacklisted(*front->bundleURL))
            return;
    }
    // Password managers mark what they copy; it never enters the history.
    if (board.isMarkedSecret())
        return;
    if (didClickClipboard) {
        didClickClipboard = false;
        return;
    }
    if (const auto text = board.string())
        clipboardModel.addClipboardItem(*text);
}

void AppDelegate::clipboardEnabled(platform::MenuItem& sender) {
    if (sender.state != 1) {
        if (effects::refuseWhereImpossible(platform::DesktopTool::ClipboardHistory, "Clipboard"))
            return;
        lastChangeCount = pasteboard().changeCount();
        clipboardModel.isClipboardEnabled = true;
        settings::storeBool(true, keys::ClipboardEnabled);
        startPoll(*this);
    } else {
        clipboardModel.isClipboardEnabled = false;
        settings::storeBool(false, keys::ClipboardEnabled);
        stopPoll(*this);
        lastChangeCount = 0;
    }
}

void AppDelegate::clipboardClicked(platform::MenuItem& sender) {
    // The row carries its entry whole; the history may have grown since the menu was built.
    std::string entry = sender.toolTip;
    if (entry.empty() && holdsIndex(clipboardModel.clipboardData, sender.tag))
        entry = clipboardModel.clipboardData[static_cast<std::size_t>(sender.tag)];
    if (entry.empty())
        return;
    didClickClipboard = true;
    auto& board = pasteboard();
    board.clearContents();
    board.setString(entry);
}

void AppDelegate::clipboardClearAll(platform::MenuItem&) {
    if (DVDialog::shared().showAlert("Cancel", "Clear", "Clear Clipboard",
                                     "Click the Clear button in order to erase the app's clipboard "
                                     "history."))
        clipboardModel.clearClipboardData();
}

void AppDelegate::clipboardApplicationClicked(platform::MenuItem& sender) {
    if (sender.state != 1) {
        if (!holdsIndex(clipboardModel.applicationsSorted, sender.tag))
            return;
        const platform::Url application =
            clipboardModel.applicationsSorted[static_cast<std::size_t>(sender.tag)];
        if (!existsAtPath(application.path())) {
            if (DVDialog::shared().showAlert("Cancel", "Reload Apps", "App Missing",
                                             "Please refresh by clicking Reload Apps"))
                DVApplications::shared().reloadApplications();
            return;
        }
        clipboardModel.addToBlacklist(application);
    } else {
        if (!holdsIndex(clipboardModel.blacklistedApplicationsSorted, sender.tag))
            return;
        const platform::Url application =
            clipboardModel.blacklistedApplicationsSorted[static_cast<std::size_t>(sender.tag)];
        clipboardModel.removeFromBlacklist(application);
    }
}

std::string AppDelegate::historyRowTitle(const std::string& entry) {
    std::string flat = entry;
    for (char& c : flat)
        if (c == '\n' || c == '\t')
            c = ' ';
    std::string title;
    for (const auto& piece : platform::splitAtWhitespaceAndNewlines(flat)) {
        if (piece.empty())
            continue;
        if (!title.empty())
            title += ' ';
        title += piece;
    }
    if (platform::characterCount(title) > historyTitleLength)
        return platform::characterPrefix(title, historyTitleLength) + "...";
    return title;
}

void AppDelegate::buildClipboardMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(clipboardModel.isClipboardEnabled,
                                        platform::DesktopTool::ClipboardHistory,
                                        keys::ClipboardEnabled);
    const bool on = clipboardModel.isClipboardEnabled;
    menurows::appendFeatureHeading(mainMenu, "Clipboard", on,
                                   [this](platform::Menu& submenu) { addClipboardRows(submenu); });
    if (on) {
        if (startup) {
            lastChangeCount = pasteboard().changeCount();
            startPoll(*this);
        }
    } else {
        stopPoll(*this);
        lastChangeCount = 0;
    }
}

void AppDelegate::addClipboardRows(platform::Menu& submenu) {
    const bool on = clipboardModel.isClipboardEnabled;
    menurows::addEnableRow(submenu, "clipboardEnabled:", on);
    menurows::addSeparator(submenu);

    platform::MenuItem blacklistHeading("Blacklist Apps", "");
    blacklistHeading.submenu = std::make_shared<platform::Menu>(
        "Blacklist Apps", [this](platform::Menu& blacklist) { addBlacklistRows(blacklist); });
    submenu.addItem(std::move(blacklistHeading));

    menurows::addSeparator(submenu);
    platform::MenuItem& clearAll =
        submenu.addItem(platform::MenuItem("Clear All", "clipboardClearAll:"));
    menurows::addSeparator(submenu);

    const auto& history = clipboardModel.clipboardData;
    std::optional<std::string> current;
    bool currentRead = false;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const std::string& entry = history[i];
        if (entry.empty())
            continue;
        if (!currentRead) {
            current = pasteboard().string();
            currentRead = true;
        }
        platform::MenuItem row(historyRowTitle(entry), "clipboardClicked:");
        row.tag = static_cast<long>(i);
        row.toolTip = entry;
        if (current && *current == entry)
            row.attributedTitle = platform::AttributedTitle{row.title, true, 14.0};
        row.enabled = on;
        submenu.addItem(std::move(row));
        ++rows;
    }
    clearAll.enabled = rows > 0;
}

void AppDelegate::addBlacklistRows(platform::Menu& blacklist) {
    blacklist.addItem(platform::MenuItem("Reload Apps", "reloadApps:"));
    menurows::addSeparator(blacklist);
    // The lists come from the kept readings of the application folders and the stored
    // blacklist: while the folders, the catalogue and the stored blacklist are as they were, so
    // are the lists and their rows. An empty stamp (folders changing, or not the entry format)
    // keeps nothing.
    const std::string stamp = platform::applicationFoldersStamp(
        platform::Platform::current().locations, DVDiskUtility::shared().homeRelativePath(""));
    const auto stored = settings::store().dataForKey(keys::ClipboardBlacklistedApplications);
    const auto& catalogue = DVApplications::shared().applicationsSorted;
    KeptBlacklistRows& kept = keptBlacklistRows();
    if (!stamp.empty() && stamp == kept.foldersStamp && kept.stored && stored == *kept.stored &&
        catalogue == kept.catalogue && kept.generation == menurows::keptRowsGeneration()) {
        for (const auto& row : kept.rows)
            blacklist.addKeptItem(row);
        return;
    }
    kept = KeptBlacklistRows{};
    clipboardModel.refreshApplications();
    const auto& blacklisted = clipboardModel.blacklistedApplicationsSorted;
    for (std::size_t i = 0; i < blacklisted.size(); ++i) {
        platform::MenuItem row(clipboardModel.applicationName(blacklisted[i]),
                               "clipboardApplicationClicked:");
        row.state = 1;
        row.tag = static_cast<long>(i);
        blacklist.addItem(std::move(row));
    }
    if (!blacklisted.empty())
        menurows::addSeparator(blacklist);
    const auto& selectable = clipboardModel.applicationsSorted;
    for (std::size_t i = 0; i < selectable.size(); ++i) {
        platform::MenuItem row(clipboardModel.applicationName(selectable[i]),
                               "clipboardApplicationClicked:");
        row.tag = static_cast<long>(i);
        row.toolTip = selectable[i].path();
        blacklist.addItem(std::move(row));
    }
    if (stamp.empty())
        return;
    const auto& made = blacklist.itemArray();
    kept.rows.assign(made.begin() + 2, made.end());
    kept.foldersStamp = stamp;
    kept.catalogue = catalogue;
    kept.stored = stored;
    kept.generation = menurows::keptRowsGeneration();
}
