#include "app/AppDelegate.h"

#include "effects/DesktopRefusal.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/PointerMonitor.h"
#include "platform/PowerAssertions.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"
#include "settings/DVClearClipboardFormatting.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "ui/DVDialog.h"

#include <string>
#include <vector>

namespace {

using platform::DesktopTool;

// A tool turned off because the desktop no longer gives it what it needs.
struct TurnedOff {
    std::string name; // its menu title
    std::string lack; // what it needs, as the refusal alert says it
};

constexpr const char* preventSleepLack =
    "something that keeps the display awake (the desktop's screen saver service or the "
    "compositor's idle inhibitor), and neither answers any more";

void stopTimer(std::shared_ptr<platform::Timer>& timer) {
    if (timer)
        timer->invalidate();
    timer.reset();
}

// "A", "A and B", "A, B and C".
std::string listOf(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// One alert for all the tools: their names, what each lacks (tools that lack the same thing
// share a sentence), and that their choices wait for the next start.
std::pair<std::string, std::string> noticeFor(const std::vector<TurnedOff>& off) {
    const bool one = off.size() == 1;
    std::string text;
    std::vector<bool> told(off.size(), false);
    for (std::size_t i = 0; i < off.size(); ++i) {
        if (told[i])
            continue;
        std::vector<std::string> same;
        for (std::size_t j = i; j < off.size(); ++j)
            if (!told[j] && off[j].lack == off[i].lack) {
                same.push_back(off[j].name);
                told[j] = true;
            }
        // Appended piece by piece: one chain of + gives GCC 12's optimiser a false overlap.
        if (!text.empty())
            text += ' ';
        text += listOf(same);
        text += same.size() == 1 ? " needs " : " need ";
        text += off[i].lack;
        text += '.';
    }
    text += one ? " It is off for now. Your choice is kept: the next start of Tolvane turns it on "
                  "again where the desktop gives what it needs."
                : " They are off for now. Your choices are kept: the next start of Tolvane turns "
                  "them on again where the desktop gives what they need.";
    std::string title = one ? off[0].name : std::string("Tools Were");
    title += one ? " Was Turned Off" : " Turned Off";
    return {title, text};
}

} // namespace

void AppDelegate::desktopLimitsChanged() {
    auto& platform = platform::Platform::current();
    std::vector<TurnedOff> off;
    // On, and the desktop now lacks what it needs: what it needs, else empty.
    const auto lost = [](bool on, DesktopTool tool) {
        return on ? effects::desktopLack(tool) : std::string();
    };

    if (auto lack = lost(tintScreenModel.isTintScreenEnabled, DesktopTool::TintScreen);
        !lack.empty()) {
        tintScreenModel.isTintScreenEnabled = false;
        if (tintWindow)
            tintWindow->orderOut();
        off.push_back({"Tint Screen", lack});
    }
    if (auto lack = lost(focusModeModel.isFocusModeEnabled, DesktopTool::FocusMode);
        !lack.empty()) {
        focusModeModel.isFocusModeEnabled = false;
        stopTimer(focusTimer);
        if (focusChangesTold)
            platform::Platform::current().windowServer->setChangeHandler({});
        focusChangesTold = false;
        if (focusWindow)
            focusWindow->orderOut();
        lastWindowNumber = 0;
        off.push_back({"Focus Mode", lack});
    }
    if (auto lack =
            lost(hideDesktopIconsModel.isHideDesktopIconsEnabled, DesktopTool::HideDesktopIcons);
        !lack.empty()) {
        hideDesktopIconsModel.isHideDesktopIconsEnabled = false;
        if (hideDesktopIconsWindow)
            hideDesktopIconsWindow->orderOut();
        off.push_back({"Hide Desktop Icons", lack});
    }
    if (auto lack = lost(highlightMouseClicksModel.isHighlightMouseClicksEnabled,
                         DesktopTool::HighlightMouseCursor);
        !lack.empty()) {
        highlightMouseClicksModel.isHighlightMouseClicksEnabled = false;
        eventHandlerObject.reset();
        if (mouseWindow)
            mouseWindow->orderOut();
        off.push_back({"Highlight Mouse Cursor", lack});
    }
    if (preventSleepModel.isPreventSleepEnabled && !platform.powerAssertions->isAvailable()) {
        // Whatever still holds the display awake (the desktop's service) keeps the tool on.
        preventSleepModel.isPreventSleepEnabled = false;
        stopSleepTimer();
        off.push_back({"Prevent Sleep", preventSleepLack});
    }
    if (auto lack = lost(clipboardModel.isClipboardEnabled, DesktopTool::ClipboardHistory);
        !lack.empty()) {
        // Recording stops; the history stays as it is.
        clipboardModel.isClipboardEnabled = false;
        if (clipboardChangesTold)
            platform.pasteboard->setChangeHandler({});
        clipboardChangesTold = false;
        stopTimer(clipboardTimer);
        off.push_back({"Clipboard", lack});
    }
    if (auto lack = lost(clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled,
                         DesktopTool::ClearFormatting);
        !lack.empty()) {
        clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled = false;
        stopTimer(autoClearClipboardFormattingTimer);
        off.push_back({"Clear Clipboard Formatting", lack});
    }

    if (off.empty())
        return;
    const auto [title, text] = noticeFor(off);
    if (!platform.limits->canShowWindows()) {
        platform.limits->logNotice(title + ": " + text);
        return;
    }
    DVDialog::shared().showAlert("", "OK", title, text);
}
