#include "x11/support/X11Support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace fx {

namespace {
constexpr const char* ChildVariable = "TOLVANE_FX_CHILD_WINDOW";
}

ChildWindow::ChildWindow(const WindowSpec& spec) {
    QStringList env = QProcess::systemEnvironment();
    const std::string description = spec.name + "\n" + std::to_string(spec.x) + "\n" +
                                    std::to_string(spec.y) + "\n" + std::to_string(spec.width) +
                                    "\n" + std::to_string(spec.height) + "\n" + spec.color + "\n" +
                                    spec.type;
    env << QString("%1=%2").arg(ChildVariable, QString::fromStdString(description));
    process_.setEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FxChild.Window"});
    waitUntil(
        [this] {
            readOutput();
            return window_ != 0 || process_.state() == QProcess::NotRunning;
        },
        8000);
}

ChildWindow::~ChildWindow() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void ChildWindow::readOutput() {
    buffer_ += process_.readAllStandardOutput().toStdString();
    size_t end;
    while ((end = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.rfind("WID ", 0) == 0)
            window_ = static_cast<unsigned>(std::stoul(line.substr(4)));
        else if (line.rfind("PRESS ", 0) == 0)
            presses_.push_back(line.substr(6));
    }
}

std::vector<std::string> ChildWindow::presses() {
    readOutput();
    return presses_;
}

std::vector<unsigned> rootChildren(platform::x11::XcbConnection& c) {
    auto tree = c.wait<xcb_query_tree_reply>(c.send(xcb_query_tree(c.get(), c.root())));
    if (!tree)
        return {};
    const xcb_window_t* k = xcb_query_tree_children(tree.get());
    return std::vector<unsigned>(k, k + xcb_query_tree_children_length(tree.get()));
}

unsigned topLevel(platform::x11::XcbConnection& c, unsigned window) {
    unsigned current = window;
    for (int i = 0; i < 10; ++i) {
        auto tree = c.wait<xcb_query_tree_reply>(c.send(xcb_query_tree(c.get(), current)));
        if (!tree)
            return 0;
        if (tree->parent == c.root())
            return current;
        current = tree->parent;
    }
    return 0;
}

int stackIndex(platform::x11::XcbConnection& c, unsigned window) {
    auto children = rootChildren(c);
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == window)
            return static_cast<int>(i);
    return -1;
}

bool isMapped(platform::x11::XcbConnection& c, unsigned window) {
    auto a =
        c.wait<xcb_get_window_attributes_reply>(c.send(xcb_get_window_attributes(c.get(), window)));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

unsigned screenPixel(platform::x11::XcbConnection& c, int x, int y) {
    auto image = c.wait<xcb_get_image_reply>(
        c.send(xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(), x, y, 1, 1, ~0u)));
    if (!image || xcb_get_image_data_length(image.get()) < 4)
        return 0xFFFFFFFF;
    const uint8_t* p = xcb_get_image_data(image.get());
    return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
}

std::string run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput().toStdString();
}

std::optional<std::array<int, 4>> shapeExtents(platform::x11::XcbConnection& c, unsigned window) {
    auto reply = c.wait<xcb_shape_get_rectangles_reply>(
        c.send(xcb_shape_get_rectangles(c.get(), window, XCB_SHAPE_SK_BOUNDING)));
    auto origin = c.wait<xcb_translate_coordinates_reply>(
        c.send(xcb_translate_coordinates(c.get(), window, c.root(), 0, 0)));
    if (!reply || !origin || xcb_shape_get_rectangles_rectangles_length(reply.get()) == 0)
        return std::nullopt;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
    std::array<int, 4> e{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
        e[0] = std::min<int>(e[0], r[i].x);
        e[1] = std::min<int>(e[1], r[i].y);
        e[2] = std::max<int>(e[2], r[i].x + r[i].width);
        e[3] = std::max<int>(e[3], r[i].y + r[i].height);
    }
    return std::array<int, 4>{e[0] + origin->dst_x, e[1] + origin->dst_y, e[2] + origin->dst_x,
                              e[3] + origin->dst_y};
}

std::pair<int, int> xPointer() {
    std::istringstream in(run("xdotool", {"getmouselocation", "--shell"}));
    std::string line;
    int px = -1, py = -1;
    while (std::getline(in, line)) {
        if (line.rfind("X=", 0) == 0)
            px = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0)
            py = std::stoi(line.substr(2));
    }
    return {px, py};
}

} // namespace fx

namespace {

class PressReporter : public QWidget {
public:
    explicit PressReporter(QColor color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        std::printf("PRESS %d %d\n", int(event->position().x()), int(event->position().y()));
        std::fflush(stdout);
    }

private:
    QColor color_;
};

} // namespace

// Run as a child process by fx::ChildWindow: shows one window until killed or orphaned.
TEST(FxChild, Window) {
    const char* description = std::getenv(fx::ChildVariable);
    if (!description)
        GTEST_SKIP() << "only run as a helper window";
    std::istringstream in(description);
    std::string name, x, y, w, h, color, type;
    std::getline(in, name);
    std::getline(in, x);
    std::getline(in, y);
    std::getline(in, w);
    std::getline(in, h);
    std::getline(in, color);
    std::getline(in, type);
    PressReporter window{QColor(QString::fromStdString(color))};
    window.setWindowTitle(QString::fromStdString(name));
    if (type == "tool")
        window.setWindowFlag(Qt::Tool);
    window.setGeometry(std::stoi(x), std::stoi(y), std::stoi(w), std::stoi(h));
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (type == "desktop") {
        auto c = platform::x11::XcbConnection::open();
        ASSERT_TRUE(c);
        xcb_atom_t desktop = c->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c->get(), XCB_PROP_MODE_REPLACE, id, c->atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &desktop);
        free(xcb_get_input_focus_reply(c->get(), xcb_get_input_focus(c->get()), nullptr));
    }
    window.show();
    std::printf("WID %u\n", id);
    std::fflush(stdout);
    const pid_t parent = getppid();
    QTimer orphaned;
    QObject::connect(&orphaned, &QTimer::timeout, [parent] {
        if (getppid() != parent)
            QCoreApplication::quit();
    });
    orphaned.start(200);
    QCoreApplication::exec();
}
