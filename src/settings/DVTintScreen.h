#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

class DVTintScreen {
public:
    static DVTintScreen& shared(); // created and loaded on first use
    DVTintScreen();
    void loadFromStore();

    bool isTintScreenEnabled = false;
    std::string selectedTintScreenColor = "Orange Color";
    std::string selectedIntensity = "40% Intensity";
    platform::Color selectedCustomTintScreenColor; // the catalogue's "Orange Color"
    const std::vector<std::string> availableColors;
    const std::vector<std::string> availableIntensities;
};
