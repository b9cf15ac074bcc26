#include "settings/DVClearClipboardFormatting.h"

#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

namespace {
// The process-wide instance is loaded once, right after it is made.
struct LoadedClearClipboardFormatting {
    DVClearClipboardFormatting settings;
    LoadedClearClipboardFormatting() { settings.loadFromStore(); }
};
} // namespace

DVClearClipboardFormatting& DVClearClipboardFormatting::shared() {
    return platform::SharedInstance<LoadedClearClipboardFormatting>::get().settings;
}

void DVClearClipboardFormatting::loadFromStore() {
    const platform::UserDefaults& defaults = settings::store();
    isAutoClearClipboardFormattingEnabled =
        defaults.boolForKey(keys::AutoClearClipboardFormattingEnabled);
}
