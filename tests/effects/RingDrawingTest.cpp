#include "effects/DVRingView.h"
#include "platform/qt/QtPainter.h"
#include "ui/DVStyleKit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Paints into a transparent image of the given size through the program's drawing context.
QImage paint(int width, int height, const std::function<void(platform::Painter&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    platform::qtbackend::QtPainter painter(qp, height);
    draw(painter);
    qp.end();
    return image;
}

bool painted(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 128;
}

// Painted runs along a row (or a column): the outer extent and the hole between the two sides.
struct Extent {
    int outer;
    int inner;
};

Extent along(const QImage& image, int fixed, bool row) {
    const int length = row ? image.width() : image.height();
    auto at = [&](int i) {
        return row ? painted(image, i, fixed) : painted(image, fixed, i);
    };
    int first = -1;
    int last = -1;
    for (int i = 0; i < length; ++i)
        if (at(i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    int holeFirst = -1;
    int holeLast = -1;
    for (int i = first; i >= 0 && i <= last; ++i)
        if (!at(i)) {
            if (holeFirst < 0)
                holeFirst = i;
            holeLast = i;
        }
    return {first < 0 ? 0 : last - first + 1, holeFirst < 0 ? 0 : holeLast - holeFirst + 1};
}

TEST(RingDrawing, ThirtyPointFrameGivesOuterDiameterThirtyAndInnerTwentyFour) {
    const QImage image = paint(30, 30, [](platform::Painter& p) {
        DVStyleKit::drawRingWithFrame(p, {{0, 0}, {30, 30}}, "Blue Color");
    });
    for (bool row : {true, false}) {
        for (int middle : {14, 15}) {
            const Extent e = along(image, middle, row);
            EXPECT_EQ(e.outer, 30) << (row ? "row " : "column ") << middle;
            EXPECT_EQ(e.inner, 24) << (row ? "row " : "column ") << middle;
        }
    }
    // The centre and the corners stay empty.
    EXPECT_FALSE(painted(image, 15, 15));
    EXPECT_FALSE(painted(image, 0, 0));
    EXPECT_FALSE(painted(image, 29, 29));
}

TEST(RingDrawing, FollowsTheFrameOriginAndAspect) {
    // A 40 x 20 frame at (5, 10) of a 50 x 40 image (y up: rows 10 to 29 from the top).
    const QImage image = paint(50, 40, [](platform::Painter& p) {
        DVStyleKit::drawRingWithFrame(p, {{5, 10}, {40, 20}}, "Red Color");
    });
    const Extent across = along(image, 20, true);
    EXPECT_EQ(across.outer, 40);
    EXPECT_EQ(across.inner, 32);
    const Extent down = along(image, 25, false);
    EXPECT_EQ(down.outer, 20);
    EXPECT_EQ(down.inner, 16);
    EXPECT_TRUE(painted(image, 5, 20));
    EXPECT_FALSE(painted(image, 4, 20));
    EXPECT_TRUE(painted(image, 25, 10));
    EXPECT_FALSE(painted(image, 25, 9));
}

struct PaletteCase {
    const char* name;
    int red, green, blue;
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << '[' << c.name << ']';
}

class RingColours : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(RingColours, PaintTheNamedPaletteColourOrBlack) {
    const auto& c = GetParam();
    const QImage image = paint(30, 30, [&](platform::Painter& p) {
        DVStyleKit::drawRingWithFrame(p, {{0, 0}, {30, 30}}, c.name);
    });
    const QRgb band = image.pixel(1, 15); // well inside the ring's band
    EXPECT_EQ(qAlpha(band), 255);
    EXPECT_NEAR(qRed(band), c.red, 1);
    EXPECT_NEAR(qGreen(band), c.green, 1);
    EXPECT_NEAR(qBlue(band), c.blue, 1);
}

INSTANTIATE_TEST_SUITE_P(Palette, RingColours,
                         ::testing::Values(PaletteCase{"Blue Color", 37, 121, 204},
                                           PaletteCase{"Orange Color", 252, 107, 10},
                                           PaletteCase{"White Color", 255, 255, 255},
                                           PaletteCase{"Black Color", 0, 0, 0},
                                           PaletteCase{"blue color", 0, 0, 0},
                                           PaletteCase{"", 0, 0, 0},
                                           PaletteCase{"Custom Color", 0, 0, 0}));

TEST(RingDrawing, RingViewDrawsInItsOwnBoundsInBlackUntilToldOtherwise) {
    DVRingView view;
    EXPECT_EQ(view.ringColor, "Black");
    view.setFrame({{500, 400}, {30, 30}});
    const QImage image =
        paint(30, 30, [&](platform::Painter& p) { view.drawRect(p, view.bounds()); });
    EXPECT_EQ(along(image, 15, true).outer, 30);
    EXPECT_EQ(image.pixel(1, 15), qRgba(0, 0, 0, 255));
}

} // namespace
