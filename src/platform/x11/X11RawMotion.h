#pragma once

#include "platform/x11/XcbConnection.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::x11 {

// A connection of its own that hears the pointer's raw motion on the root.
struct RawMotionConnection {
    std::unique_ptr<XcbConnection> connection;
    // The XInput extension's opcode, which its events carry.
    std::uint8_t opcode = 0;
    // The XInput 2 minor version the server agreed to. From 2.1 on raw events reach a root
    // listener whatever grabs the pointer (a drag holds the press's grab until the release); a
    // client at 2.0 hears none of them meanwhile.
    int minorVersion = 0;
};

// Absent without an X server or without XInput 2.
std::optional<RawMotionConnection> openRawMotionConnection();

} // namespace platform::x11
