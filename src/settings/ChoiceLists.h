#pragma once

#include <string>
#include <vector>

// The fixed choice lists, in menu order. A choice is stored as its title.
namespace choices {
const std::vector<std::string>& featureColors();   // 8, tint and focus
const std::vector<std::string>& highlightColors(); // 7
const std::vector<std::string>& highlightSizes();  // "1" to "10"
const std::vector<std::string>& intensities();     // 9
const std::vector<std::string>& opacities();       // 9
const std::vector<std::string>& durations();       // 8
} // namespace choices
