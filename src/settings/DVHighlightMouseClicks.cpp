#include "settings/DVHighlightMouseClicks.h"

#include "platform/UserDefaults.h"
#include "settings/ChoiceLists.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

DVHighlightMouseClicks::DVHighlightMouseClicks()
    : availableHighlightColors(choices::highlightColors()),
      availableSizes(choices::highlightSizes()) {
    loadFromStore();
}

void DVHighlightMouseClicks::loadFromStore() {
    const platform::UserDefaults& defaults = settings::store();
    isHighlightMouseClicksEnabled = defaults.boolForKey(keys::HighlightMouseClicksEnabled);
    std::optional<std::string> color, size;
    color = defaults.stringForKey(keys::SelectedHighlightColor);
    size = defaults.stringForKey(keys::SelectedSize);
    selectedHighlightColor = color.value_or("Blue Color");
    selectedSize = size.value_or("5");
}
