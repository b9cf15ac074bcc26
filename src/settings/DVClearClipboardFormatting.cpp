#include "settings/DVClearClipboardFormatting.h"

#include "base/SharedInstance.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

DVClearClipboardFormatting& DVClearClipboardFormatting::shared() {
    return platform::SharedInstance<DVClearClipboardFormatting>::get();
}

DVClearClipboardFormatting::DVClearClipboardFormatting() {
    loadFromStore();
}

void DVClearClipboardFormatting::loadFromStore() {
    isAutoClearClipboardFormattingEnabled =
        settings::boolPreference(keys::AutoClearClipboardFormattingEnabled);
}
