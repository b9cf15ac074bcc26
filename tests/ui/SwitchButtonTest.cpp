#include "platform/Painter.h"
#include "ui/DVStyleKit.h"
#include "ui/DVSwitchButton.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what the drawing kit paints: the colours filled and the labels set.
class RecordingPainter : public platform::Painter {
public:
    std::vector<platform::Color> fills;
    std::vector<std::string> labels;
    std::vector<platform::TextStyle> labelStyles;

    void fillPath(const platform::BezierPath&, platform::Color color,
                  platform::WindingRule) override {
        fills.push_back(color);
    }
    void drawCenteredText(const std::string& text, platform::Rect,
                          const platform::TextStyle& style) override {
        labels.push_back(text);
        labelStyles.push_back(style);
    }
};

QImage paint(DVSwitchButton& button) {
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Where the knob sits: the whitest column band of the middle row, as a fraction of the width.
double knobCentre(const QImage& image) {
    const int y = image.height() / 2;
    int best = 0, bestX = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int whiteness = std::min({c.red(), c.green(), c.blue()}) * c.alpha() / 255;
        if (whiteness > best) {
            best = whiteness;
            bestX = x;
        }
    }
    return double(bestX) / image.width();
}

} // namespace

TEST(SwitchButton, MadeInCodeOrFromALayoutIsFiftyEightByTwentyFourAndOff) {
    DVSwitchButton fromLayout;
    EXPECT_EQ(fromLayout.size(), QSize(58, 24));
    EXPECT_EQ(fromLayout.state(), 0);
    EXPECT_FALSE(fromLayout.showState);

    DVSwitchButton withFrame(QRect(5, 6, 100, 40), nullptr);
    EXPECT_EQ(withFrame.geometry(), QRect(5, 6, 100, 40)) << "a frame of its own keeps its size";
    EXPECT_EQ(withFrame.state(), 0);
}

TEST(SwitchButton, DrawsEachStateWithItsValueLabelAndKnob) {
    struct Case {
        const char* label;
        int state;
        std::optional<int> showState;
        bool enabled;
        double value;
        std::vector<std::string> labels;
        double knobFrom, knobTo; // where the knob's centre lies, as a fraction of the width
    };
    const std::vector<Case> cases = {
        {"off", 0, std::nullopt, true, 0.0, {"OFF"}, 0.0, 0.4},
        {"on", 1, std::nullopt, true, 1.0, {"ON"}, 0.6, 1.0},
        {"mixed", -1, std::nullopt, true, 2.0, {}, 0.35, 0.65},
        {"disabled on", 1, std::nullopt, false, 1.0, {"ON"}, 0.6, 1.0},
        {"pressed from off shows on", -1, 1, true, 1.0, {"ON"}, 0.6, 1.0},
        {"an unknown state draws off", 7, std::nullopt, true, 0.0, {"OFF"}, 0.0, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DVSwitchButton button;
        button.setState(c.state);
        button.showState = c.showState;
        button.setEnabled(c.enabled);
        EXPECT_EQ(button.drawingValue(), c.value);

        RecordingPainter recorded;
        DVStyleKit::drawCanvas2WithFrame(recorded, {{0, 0}, {58, 24}}, c.value, c.enabled);
        EXPECT_EQ(recorded.labels, c.labels);
        for (const auto& style : recorded.labelStyles)
            EXPECT_TRUE(style.bold);
        ASSERT_FALSE(recorded.fills.empty());

        const QImage image = paint(button);
        const double knob = knobCentre(image);
        EXPECT_GE(knob, c.knobFrom);
        EXPECT_LE(knob, c.knobTo);
    }
}

TEST(SwitchButton, DisabledLookIsFadedAndTheThreeLooksDiffer) {
    auto trackPixel = [](int state, bool enabled) {
        DVSwitchButton button;
        button.setState(state);
        button.setEnabled(enabled);
        const QImage image = paint(button);
        // A point of the track clear of the knob and the label in each look.
        return state == -1 ? image.pixelColor(6, 12) : image.pixelColor(29, 4);
    };
    for (int state : {0, 1, -1}) {
        SCOPED_TRACE(state);
        EXPECT_LT(trackPixel(state, false).alpha(), trackPixel(state, true).alpha() * 0.6);
    }
    EXPECT_NE(trackPixel(1, true), trackPixel(0, true));
    EXPECT_NE(trackPixel(-1, true), trackPixel(1, true));
}

TEST(SwitchButton, ClickCycleOfATwoStateAndAThreeStateSwitch) {
    struct Case {
        const char* label;
        bool allowsMixed;
        int from;
        int after;
    };
    const std::vector<Case> cases = {
        {"two-state off", false, 0, 1},
        {"two-state on", false, 1, 0},
        {"three-state off ends on, never mixed", true, 0, 1},
        {"three-state on", true, 1, 0},
        {"three-state mixed", true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DVSwitchButton button;
        button.setAllowsMixedState(c.allowsMixed);
        button.setState(c.from);
        button.show();
        std::vector<int> statesAtAction;
        QObject::connect(&button, &QAbstractButton::clicked,
                         [&] { statesAtAction.push_back(button.state()); });
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(29, 12));
        EXPECT_EQ(button.state(), c.after);
        EXPECT_EQ(statesAtAction, std::vector<int>{c.after}) << "one action, after the change";
        EXPECT_FALSE(button.showState);
    }
}

TEST(SwitchButton, PressShowsOnAndAPressThatEndsOutsideLeavesItOff) {
    DVSwitchButton button;
    button.setAllowsMixedState(true);
    button.show();
    QSignalSpy actions(&button, &QAbstractButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(button.showState, 1);
    EXPECT_EQ(button.state(), -1);
    EXPECT_EQ(button.drawingValue(), 1.0) << "the on look from the moment it is pressed";
    EXPECT_GT(knobCentre(paint(button)), 0.6);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(actions.count(), 0);
    EXPECT_EQ(button.state(), 0);
    EXPECT_FALSE(button.showState);

    // A disabled switch takes no press at all.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(button.state(), 0);
    EXPECT_EQ(actions.count(), 0);
}

TEST(SwitchButton, SpaceBarTogglesLikeAClick) {
    DVSwitchButton button;
    button.setAllowsMixedState(true);
    button.show();
    QSignalSpy actions(&button, &QAbstractButton::clicked);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(button.state(), 1);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(button.state(), 0);
    EXPECT_EQ(actions.count(), 2);
}
