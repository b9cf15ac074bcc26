#pragma once

#include "base/Geometry.h"
#include "platform/Painter.h"

#include <string>

// The program's vector drawings, painted into the current drawing context.
class DVStyleKit {
public:
    // A ring inscribed in frame, one tenth of the frame wide, in the named ring colour (an
    // unknown name paints black).
    static void drawRingWithFrame(platform::Painter& painter, platform::Rect frame,
                                  const std::string& ringColor);

    // The whole on/off switch in frame. switchButtonState is the drawing value: 0 off, 1 on,
    // 2 mixed (any other value draws off); a disabled switch is drawn faded.
    static void drawCanvas2WithFrame(platform::Painter& painter, platform::Rect frame,
                                     double switchButtonState, bool switchButtonEnabled);

    // The ring's colour for a colour name: the palette's entry, or black.
    static platform::Color ringPaletteColor(const std::string& ringColor);
};
