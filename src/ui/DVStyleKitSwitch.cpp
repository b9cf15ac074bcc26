#include "ui/DVStyleKit.h"

#include <algorithm>

namespace {

using platform::Color;
using platform::Point;
using platform::Rect;

// Control-point distance of a quarter circle drawn as one cubic arc.
constexpr double kappa = 0.5522847498;

// A rectangle with corners of the given radius (capped at half the shorter side).
platform::BezierPath roundedRect(Rect r, double radius) {
    radius = std::min({radius, r.size.width / 2, r.size.height / 2});
    const double k = radius * kappa;
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    platform::BezierPath p;
    p.moveToPoint({x0 + radius, y0});
    p.lineToPoint({x1 - radius, y0});
    p.curveToPoint({x1, y0 + radius}, {x1 - radius + k, y0}, {x1, y0 + radius - k});
    p.lineToPoint({x1, y1 - radius});
    p.curveToPoint({x1 - radius, y1}, {x1, y1 - radius + k}, {x1 - radius + k, y1});
    p.lineToPoint({x0 + radius, y1});
    p.curveToPoint({x0, y1 - radius}, {x0 + radius - k, y1}, {x0, y1 - radius + k});
    p.lineToPoint({x0, y0 + radius});
    p.curveToPoint({x0 + radius, y0}, {x0, y0 + radius - k}, {x0 + radius - k, y0});
    p.closePath();
    return p;
}

Rect inset(Rect r, double by) {
    return Rect{{r.minX() + by, r.minY() + by}, {r.size.width - 2 * by, r.size.height - 2 * by}};
}

Rect offset(Rect r, double dx, double dy) {
    return Rect{{r.minX() + dx, r.minY() + dy}, r.size};
}

enum class Look { Off, On, Mixed };

Look lookFor(double value) {
    if (value == 1.0)
        return Look::On;
    if (value == 2.0)
        return Look::Mixed;
    return Look::Off;
}

} // namespace

void DVStyleKit::drawCanvas2WithFrame(platform::Painter& painter, platform::Rect frame,
                                      double switchButtonState, bool switchButtonEnabled) {
    const Look look = lookFor(switchButtonState);
    // A disabled switch keeps its look at reduced strength.
    const double fade = switchButtonEnabled ? 1.0 : 0.45;
    auto faded = [fade](Color c) {
        return c.withAlphaComponent(c.alpha * fade);
    };

    const Color onTrack{0.204, 0.78, 0.349, 1};
    const Color offTrack{0.62, 0.62, 0.64, 1};
    const Color mixedTrack{0.55, 0.6, 0.7, 1};
    const Color track = look == Look::On ? onTrack : look == Look::Mixed ? mixedTrack : offTrack;

    // Track: a pill with a soft lower edge standing in for its shadow.
    const Rect body = inset(frame, 1.0);
    const double radius = body.size.height / 2;
    painter.fillPath(roundedRect(offset(body, 0, -0.5), radius), faded(Color{0, 0, 0, 0.18}),
                     platform::WindingRule::NonZero);
    painter.fillPath(roundedRect(body, radius), faded(track), platform::WindingRule::NonZero);
    // A translucent highlight over the top half gives the track its depth.
    const Rect upper{{body.minX() + 1, body.minY() + body.size.height / 2},
                     {body.size.width - 2, body.size.height / 2 - 1}};
    painter.fillPath(roundedRect(upper, upper.size.height / 2), faded(Color{1, 1, 1, 0.12}),
                     platform::WindingRule::NonZero);

    // Knob: left when off, right when on, centred when mixed.
    const double knobSize = body.size.height - 4;
    double knobX = body.minX() + 2;
    if (look == Look::On)
        knobX = body.maxX() - 2 - knobSize;
    else if (look == Look::Mixed)
        knobX = body.minX() + (body.size.width - knobSize) / 2;
    const Rect knob{{knobX, body.minY() + 2}, {knobSize, knobSize}};
    painter.fillPath(roundedRect(offset(inset(knob, -0.5), 0, -0.8), knobSize / 2),
                     faded(Color{0, 0, 0, 0.25}), platform::WindingRule::NonZero);
    painter.fillPath(roundedRect(knob, knobSize / 2), faded(Color{1, 1, 1, 1}),
                     platform::WindingRule::NonZero);

    // Label on the free side of the track; the mixed look has none.
    if (look == Look::Mixed)
        return;
    const double labelLeft = look == Look::On ? body.minX() + 2 : knob.maxX();
    const double labelRight = look == Look::On ? knob.minX() : body.maxX() - 2;
    const Rect label{{labelLeft, body.minY()}, {labelRight - labelLeft, body.size.height}};
    const platform::TextStyle style{9.0, true, faded(Color{1, 1, 1, 0.95})};
    painter.drawCenteredText(look == Look::On ? "ON" : "OFF", label, style);
}
