#include "effects/EffectTables.h"

#include <array>
#include <utility>

namespace {

using Row = std::pair<const char*, double>;

template <std::size_t N>
double lookUp(const std::array<Row, N>& table, const std::string& title, double fallback) {
    for (const auto& [rowTitle, value] : table)
        if (title == rowTitle)
            return value;
    return fallback;
}

constexpr std::array<Row, 9> intensityTable{{{"10% Intensity", 0.05},
                                             {"20% Intensity", 0.10},
                                             {"30% Intensity", 0.15},
                                             {"40% Intensity", 0.20},
                                             {"50% Intensity", 0.25},
                                             {"60% Intensity", 0.30},
                                             {"70% Intensity", 0.35},
                                             {"80% Intensity", 0.40},
                                             {"90% Intensity", 0.45}}};

constexpr std::array<Row, 9> opacityTable{{{"10% Opacity", 0.1},
                                           {"20% Opacity", 0.2},
                                           {"30% Opacity", 0.3},
                                           {"40% Opacity", 0.4},
                                           {"50% Opacity", 0.5},
                                           {"60% Opacity", 0.6},
                                           {"70% Opacity", 0.7},
                                           {"80% Opacity", 0.8},
                                           {"90% Opacity", 0.9}}};

constexpr std::array<Row, 10> sizeTable{{{"1", 30},
                                         {"2", 40},
                                         {"3", 50},
                                         {"4", 60},
                                         {"5", 70},
                                         {"6", 80},
                                         {"7", 90},
                                         {"8", 100},
                                         {"9", 110},
                                         {"10", 120}}};

} // namespace

double intensityAlpha(const std::string& title) {
    return lookUp(intensityTable, title, 0.3);
}

double opacityAlpha(const std::string& title, double current) {
    return lookUp(opacityTable, title, current);
}

double ringSideForSize(const std::string& title, double current) {
    return lookUp(sizeTable, title, current);
}
