#pragma once

#include <string>
#include <vector>

class DVHighlightMouseClicks {
public:
    DVHighlightMouseClicks(); // loads from the store at the end
    void loadFromStore();

    bool isHighlightMouseClicksEnabled = false;
    const std::vector<std::string> availableHighlightColors;
    const std::vector<std::string> availableSizes;
    std::string selectedHighlightColor;
    std::string selectedSize;
};
