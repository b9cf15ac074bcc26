#pragma once

#include "base/Geometry.h"
#include "platform/Window.h"

#include <memory>
#include <optional>
#include <string>

// Small helpers the four screen effects share: the main display and the making of overlay
// windows. No display and a refused window read as nothing.
namespace effects {

// Width and height of the main display's bounds; absent when there is no display.
std::optional<platform::Size> mainDisplaySize();

// A borderless (style 0), buffered (backing 2) window at origin (0, 0) of the given size; empty
// when the window system refuses one.
std::unique_ptr<platform::Window> makeOverlayWindow(platform::Size size, bool defer);
// The same for the screen tint, which the window system may draw by other means.
std::unique_ptr<platform::Window> makeTintWindow(platform::Size size, bool defer);

// The colour of a tint or dim choice: a catalogue colour or the custom colour with `alpha`;
// `fallback` for any other title.
platform::Color featureColor(const std::string& title, const platform::Color& custom, double alpha,
                             const platform::Color& fallback);

} // namespace effects
