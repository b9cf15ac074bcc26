#include "app/AppDelegate.h"
#include "platform/Timers.h"

#include "app/MenuRows.h"
#include "effects/DesktopRefusal.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "settings/DVClearClipboardFormatting.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

namespace {

constexpr double autoClearInterval = 0.5;

void stopTimer(std::shared_ptr<platform::Timer>& timer) {
    if (timer)
        timer->invalidate();
    timer.reset();
}

} // namespace

void AppDelegate::stripClipboardFormatting() {
    auto& pasteboard = *platform::Platform::current().pasteboard;
    if (!pasteboard.hasRichText())
        return;
    const auto text = pasteboard.string();
    if (!text)
        return;
    pasteboard.clearContents();
    pasteboard.setString(*text);
}

void AppDelegate::startAutoClearTimer() {
    startRepeatingTimer(autoClearClipboardFormattingTimer, autoClearInterval,
                        &AppDelegate::stripClipboardFormatting);
}

void AppDelegate::autoClearClipboardFormattingEnabled(platform::MenuItem& sender) {
    if (sender.state != 1) {
        if (effects::refuseWhereImpossible(platform::DesktopTool::ClearFormatting,
                                           "Clear Clipboard Formatting"))
            return;
        clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled = true;
        settings::storeBool(true, keys::AutoClearClipboardFormattingEnabled);
        stripClipboardFormatting();
        startAutoClearTimer();
    } else {
        clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled = false;
        settings::storeBool(false, keys::AutoClearClipboardFormattingEnabled);
        stopTimer(autoClearClipboardFormattingTimer);
    }
}

void AppDelegate::clearClipboardFormatting(platform::MenuItem&) {
    if (effects::refuseWhereImpossible(platform::DesktopTool::ClearFormatting,
                                       "Clear Clipboard Formatting"))
        return;
    stripClipboardFormatting();
}

void AppDelegate::buildClearFormattingMenu(bool startup) {
    if (startup)
        effects::keepOffWhereImpossible(
            clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled,
            platform::DesktopTool::ClearFormatting, keys::AutoClearClipboardFormattingEnabled);
    const bool on = clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled;
    menurows::appendFeatureHeading(
        mainMenu, "Clear Clipboard Formatting", on, [this](platform::Menu& submenu) {
            const bool on = clearClipboardFormattingModel.isAutoClearClipboardFormattingEnabled;
            platform::MenuItem automatic("Automatically Clear",
                                         "autoClearClipboardFormattingEnabled:");
            automatic.state = on ? 1 : 0;
            submenu.addItem(std::move(automatic));
            menurows::addSeparator(submenu);
            platform::MenuItem clearNow("Clear Now", "clearClipboardFormatting:");
            clearNow.enabled = !on;
            submenu.addItem(std::move(clearNow));
        });
    if (on) {
        if (startup)
            startAutoClearTimer();
    } else {
        stopTimer(autoClearClipboardFormattingTimer);
    }
}
