#include "settings/ChoiceLists.h"

namespace choices {

const std::vector<std::string>& featureColors() {
    static const std::vector<std::string> list{"Custom Color", "Red Color",   "Orange Color",
                                               "Yellow Color", "Green Color", "Blue Color",
                                               "White Color",  "Black Color"};
    return list;
}

const std::vector<std::string>& highlightColors() {
    static const std::vector<std::string> list{"Red Color",   "Orange Color", "Yellow Color",
                                               "Green Color", "Blue Color",   "White Color",
                                               "Black Color"};
    return list;
}

const std::vector<std::string>& highlightSizes() {
    static const std::vector<std::string> list{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    return list;
}

const std::vector<std::string>& intensities() {
    static const std::vector<std::string> list{"10% Intensity", "20% Intensity", "30% Intensity",
                                               "40% Intensity", "50% Intensity", "60% Intensity",
                                               "70% Intensity", "80% Intensity", "90% Intensity"};
    return list;
}

const std::vector<std::string>& opacities() {
    static const std::vector<std::string> list{"10% Opacity", "20% Opacity", "30% Opacity",
                                               "40% Opacity", "50% Opacity", "60% Opacity",
                                               "70% Opacity", "80% Opacity", "90% Opacity"};
    return list;
}

const std::vector<std::string>& durations() {
    static const std::vector<std::string> list{"5 Minutes",  "10 Minutes",  "15 Minutes",
                                               "30 Minutes", "1 Hour",      "2 Hours",
                                               "3 Hours",    "Indefinitely"};
    return list;
}

} // namespace choices
