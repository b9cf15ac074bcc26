#pragma once

#include "base/Geometry.h"

#include <string>
#include <vector>

class DVTintScreen {
public:
    static DVTintScreen& shared(); // created on first use
    DVTintScreen();                // loads from the store
    void loadFromStore();

    bool isTintScreenEnabled = false;
    std::string selectedTintScreenColor;
    std::string selectedIntensity;
    platform::Color selectedCustomTintScreenColor;
    const std::vector<std::string> availableColors;
    const std::vector<std::string> availableIntensities;
};
