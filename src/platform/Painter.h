#pragma once

#include "base/Geometry.h"

#include <string>
#include <variant>
#include <vector>

namespace platform {

// A vector path as data: moves, lines, cubic curves and closes, in the drawing's coordinates
// (origin bottom left, y up).
struct BezierPath {
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point p;  // end point
        Point c1; // control points (curves only)
        Point c2;
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;
    bool operator==(const BezierPath&) const = default;

    void moveToPoint(Point p) { elements.push_back({Op::Move, p, {}, {}}); }
    void lineToPoint(Point p) { elements.push_back({Op::Line, p, {}, {}}); }
    void curveToPoint(Point p, Point c1, Point c2) { elements.push_back({Op::Curve, p, c1, c2}); }
    void closePath() { elements.push_back({Op::Close, {}, {}, {}}); }
};

enum class WindingRule { NonZero, EvenOdd };

// How a label is set: the system font at a size in points, bold or not, in one colour.
struct TextStyle {
    double fontSize = 13;
    bool bold = false;
    Color color = Color::black();
    bool operator==(const TextStyle&) const = default;
};

// The current drawing context of a view. Backends render into a window or an image.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fillPath(const BezierPath& path, Color color, WindingRule rule) = 0;
    // One line of text centred in rect, both ways. Painters that set no text draw nothing.
    virtual void drawCenteredText(const std::string& /*text*/, Rect /*rect*/,
                                  const TextStyle& /*style*/) {}
};

// Keeps what a view draws instead of drawing it: two recordings that compare equal draw the same
// pixels, so a window can skip drawing a view again that would draw the same thing.
class PaintRecording : public Painter {
public:
    void fillPath(const BezierPath& path, Color color, WindingRule rule) override {
        commands_.emplace_back(Fill{path, color, rule});
    }
    void drawCenteredText(const std::string& text, Rect rect, const TextStyle& style) override {
        commands_.emplace_back(Text{text, rect, style});
    }
    void replay(Painter& painter) const {
        for (const auto& command : commands_) {
            if (const auto* fill = std::get_if<Fill>(&command))
                painter.fillPath(fill->path, fill->color, fill->rule);
            else if (const auto* text = std::get_if<Text>(&command))
                painter.drawCenteredText(text->text, text->rect, text->style);
        }
    }
    bool operator==(const PaintRecording& other) const { return commands_ == other.commands_; }

private:
    struct Fill {
        BezierPath path;
        Color color;
        WindingRule rule;
        bool operator==(const Fill&) const = default;
    };
    struct Text {
        std::string text;
        Rect rect;
        TextStyle style;
        bool operator==(const Text&) const = default;
    };
    std::vector<std::variant<Fill, Text>> commands_;
};

} // namespace platform
