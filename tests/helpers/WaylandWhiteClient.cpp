// Another application for the Wayland tier: a white window with a known app_id that writes a line
// for every press it gets. Started by the tests. TOLVANE_WHITE_CLIENT_APP_ID, when set, gives it
// another app_id; set empty, the window tells none.
#include "wayland/WaylandSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class WhiteWindow : public QWidget {
public:
    explicit WhiteWindow(const char* log) : log_(log) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (FILE* f = std::fopen(log_, "a")) {
            std::fprintf(f, "press %d %d\n", int(event->position().x()),
                         int(event->position().y()));
            std::fclose(f);
        }
    }

private:
    const char* log_;
};

TEST(WaylandWhiteClient, Run) {
    const char* log = std::getenv("TOLVANE_WHITE_CLIENT_LOG");
    ASSERT_TRUE(log) << "TOLVANE_WHITE_CLIENT_LOG names the file of presses";
    const char* appId = std::getenv("TOLVANE_WHITE_CLIENT_APP_ID");
    // Qt takes the app_id from the desktop file name less ".desktop", and makes one up from the
    // executable's name only when that name is empty: ".desktop" alone gives the empty app_id.
    QGuiApplication::setDesktopFileName(!appId   ? wl::whiteClientAppId
                                        : *appId ? appId
                                                 : ".desktop");
    WhiteWindow window(log);
    window.setWindowTitle("White Client");
    window.show();
    // Runs until the test ends it.
    QApplication::exec();
}

} // namespace
