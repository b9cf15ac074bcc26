#include "settings/DVHighlightMouseClicks.h"

#include "settings/ChoiceLists.h"
#include "settings/PreferenceKeys.h"
#include "settings/Preferences.h"

DVHighlightMouseClicks::DVHighlightMouseClicks()
    : availableHighlightColors(choices::highlightColors()),
      availableSizes(choices::highlightSizes()) {
    loadFromStore();
}

void DVHighlightMouseClicks::loadFromStore() {
    isHighlightMouseClicksEnabled = settings::boolPreference(keys::HighlightMouseClicksEnabled);
    selectedHighlightColor = settings::stringPreference(keys::SelectedHighlightColor);
    selectedSize = settings::stringPreference(keys::SelectedSize);
}
