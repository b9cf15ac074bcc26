#include "effects/DVRingView.h"

#include "ui/DVStyleKit.h"

void DVRingView::drawRect(platform::Painter& painter, platform::Rect /*dirtyRect*/) {
    DVStyleKit::drawRingWithFrame(painter, bounds(), ringColor);
}
