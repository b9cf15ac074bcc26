#pragma once

#include "base/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::x11 {

class XcbConnection;

// A tint drawn by the main output's gamma ramps instead of a translucent window: each channel
// becomes c * (1 - a) + tint * a. The ramps found before the first tint are put back on
// restore, when the object goes and when the process exits.
class X11GammaTint {
public:
    // The process-wide instance (there is one main output to tint).
    static X11GammaTint& shared();
    ~X11GammaTint();

    // False when there is no X server or the output has no gamma ramps.
    bool apply(Color tint);
    void restore();
    bool isApplied() const { return applied_; }

    // The ramps found before the first tint, and the ramps last sent (red, green, blue).
    std::vector<std::vector<std::uint16_t>> originalRamps() const { return {red_, green_, blue_}; }
    const std::vector<std::vector<std::uint16_t>>& sentRamps() const { return sent_; }
    // One channel's ramp seen through a tint channel of the given alpha.
    static std::vector<std::uint16_t> blendRamp(const std::vector<std::uint16_t>& original,
                                                double channel, double alpha);

private:
    X11GammaTint() = default;
    bool open();

    std::unique_ptr<XcbConnection> connection_;
    std::uint32_t crtc_ = 0;
    std::vector<std::uint16_t> red_, green_, blue_;
    std::vector<std::vector<std::uint16_t>> sent_;
    bool applied_ = false;
};

} // namespace platform::x11
