#include "x11/support/X11Support.h"

#include <QFile>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <sstream>

namespace fx {

ChildWindow::ChildWindow(const WindowSpec& spec) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(TOLVANE_WINDOW_HELPER,
                   {QString::fromStdString(spec.name), QString::number(spec.x),
                    QString::number(spec.y), QString::number(spec.width),
                    QString::number(spec.height), QString::fromStdString(spec.color),
                    QString::fromStdString(spec.type)});
    waitUntil(
        [this] {
            readOutput();
            return window_ != 0 || process_.state() == QProcess::NotRunning;
        },
        8000);
}

PrivateBus::PrivateBus(const std::string& folder) {
    const QString dir = QString::fromStdString(folder);
    QFile config(dir + "/bus.conf");
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QStringLiteral("<busconfig><type>session</type>"
                                "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                "</busconfig>")
                     .arg(dir)
                     .toUtf8());
    config.close();
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start("dbus-daemon",
                  {"--nofork", "--print-address=1", "--config-file=" + dir + "/bus.conf"});
    if (!daemon_.waitForStarted(5000))
        return;
    waitUntil([this] {
        daemon_.waitForReadyRead(20);
        if (daemon_.canReadLine())
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    });
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000))
        daemon_.kill();
    daemon_.waitForFinished(1000);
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
