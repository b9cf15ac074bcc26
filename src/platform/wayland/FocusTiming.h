#pragma once

namespace platform::wayland {

// One time stamp (monotonic clock, microseconds) of the way from a window event of the
// compositor to the dim's new picture, written to the log when
// QT_LOGGING_RULES="tolvane.wayland.focus.debug=true" asks for it (the benchmark does).
void logFocusTiming(const char* step);

} // namespace platform::wayland
