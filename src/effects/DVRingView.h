#pragma once

#include "platform/View.h"

#include <string>

// The ring drawn around the pointer, in the colour named by ringColor.
class DVRingView : public platform::View {
public:
    std::string ringColor = "Black";

    void drawRect(platform::Painter& painter, platform::Rect dirtyRect) override;
};
