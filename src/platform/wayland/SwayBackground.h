#pragma once

#include "base/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

// What swaybg shows on one output ("*" for every output without a line of its own).
struct BackgroundSetting {
    std::string output;
    std::string image;                  // a file; empty for a plain colour
    std::string mode;                   // stretch, fill, fit, center, tile, solid_color
    std::optional<std::uint32_t> color; // 0xAARRGGBB
    bool operator==(const BackgroundSetting&) const = default;
};

// The settings of swaybg's command line (-o OUTPUT, then -i FILE, -m MODE, -c COLOUR for it).
std::vector<BackgroundSetting> parseSwaybgArguments(const std::vector<std::string>& arguments);

// The setting that applies to an output: its own, else the one for every output.
std::optional<BackgroundSetting> backgroundFor(const std::vector<BackgroundSetting>& settings,
                                               const std::string& output);

// The picture a setting gives an output of the given size, drawn as swaybg draws it; absent when
// its file cannot be read.
std::optional<Image> renderBackground(const BackgroundSetting& setting, int width, int height);

// The command line of the swaybg that the sway on `swaySocket` runs (found in /proc by the
// SWAYSOCK that sway gives the programs it starts); empty when it runs none.
std::vector<std::string> swaybgArgumentsFor(const std::string& swaySocket,
                                            const std::string& procRoot = "/proc");

} // namespace platform::wayland
