#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

class DVFocusMode {
public:
    static DVFocusMode& shared(); // created and loaded on first use
    DVFocusMode();
    void loadFromStore();

    bool isFocusModeEnabled = false;
    std::string selectedDimColor = "Black Color";
    std::string selectedOpacity = "80% Opacity";
    platform::Color selectedCustomDimColor = platform::Color::black();
    const std::vector<std::string> availableColors;
    const std::vector<std::string> availableOpacities;
};
