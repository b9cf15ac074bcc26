#pragma once

#include "base/Geometry.h"

#include <string>
#include <vector>

class DVFocusMode {
public:
    static DVFocusMode& shared(); // created on first use
    DVFocusMode();                // loads from the store
    void loadFromStore();

    bool isFocusModeEnabled = false;
    std::string selectedDimColor;
    std::string selectedOpacity;
    platform::Color selectedCustomDimColor;
    const std::vector<std::string> availableColors;
    const std::vector<std::string> availableOpacities;
};
