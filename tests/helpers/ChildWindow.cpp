// A top-level window of another process for the X11 tests: shows one window until it is killed
// or its parent ends, prints "WID <id>" once it is shown and "PRESS <x> <y>" for every mouse
// press it receives (window coordinates).
//   tolvane_test_window NAME X Y WIDTH HEIGHT COLOR TYPE    (TYPE: normal, desktop or tool)
#include "platform/x11/XcbConnection.h"
#include "support/ParentDeath.h"

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

int main(int argc, char** argv) {
    testing_support::endWithParent();
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s NAME X Y WIDTH HEIGHT COLOR TYPE\n", argv[0]);
        return 64;
    }
    QApplication application(argc, argv);
    const std::string type = argv[7];
    PressReporter window{QColor(QString::fromLocal8Bit(argv[6]))};
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    if (type == "tool")
        window.setWindowFlag(Qt::Tool);
    window.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (type == "desktop") {
        auto c = platform::x11::XcbConnection::open();
        if (!c)
            return 1;
        xcb_atom_t desktop = c->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c->get(), XCB_PROP_MODE_REPLACE, id, c->atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &desktop);
        std::free(xcb_get_input_focus_reply(c->get(), xcb_get_input_focus(c->get()), nullptr));
    }
    window.show();
    std::printf("WID %u\n", id);
    std::fflush(stdout);
    return QApplication::exec();
}
