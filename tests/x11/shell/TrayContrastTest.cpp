// The tray icon stays readable on a dark and on a light panel: read from the screen's pixels of a
// real tray (trayer, tinted), on an X server of this test's own; the icon lives in a child
// process there (the tray-icon helper program).

#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTrayIcon.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// The colour the tray names for its icons, handed to the helper (empty: none).
const char* const childVariable = "TOLVANE_TRAY_CONTRAST_CHILD";

struct Stopped {
    void operator()(QProcess* p) const {
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
        p->waitForFinished(3000);
    }
};

TEST(TrayContrast, TheIconStandsOutOnADarkAndOnALightTray) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "needs an X server";
    struct Case {
        const char* name;
        const char* tint;
        const char* foreground; // what the tray names as its icons' colour, if anything
    };
    for (const Case& c : {Case{"dark panel", "0x202020", ""}, Case{"light panel", "0xe8e8e8", ""},
                          Case{"dark panel naming amber", "0x202020", "ffc040"}}) {
        SCOPED_TRACE(c.name);
        QProcess server;
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        std::string output;
        fx::waitUntil(
            [&] {
                output += server.readAllStandardOutput().toStdString();
                return output.find('\n') != std::string::npos ||
                       server.state() == QProcess::NotRunning;
            },
            10000);
        ASSERT_NE(output.find('\n'), std::string::npos) << "Xvfb did not start";
        std::unique_ptr<QProcess, Stopped> stopServer(&server);
        const QString display = ":" + QString::fromStdString(output.substr(0, output.find('\n')));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);

        // A tray tinted all over: no see-through, so the panel is the tint itself.
        QProcess tray;
        tray.setProcessEnvironment(environment);
        tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--transparent", "true", "--alpha", "0", "--tint",
                              c.tint, "--SetDockType", "false"});
        ASSERT_TRUE(tray.waitForStarted(5000));
        std::unique_ptr<QProcess, Stopped> stopTray(&tray);

        QProcess child;
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert(childVariable, c.foreground);
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("dbus-run-session", {"--", TOLVANE_TRAY_ICON_HELPER});
        ASSERT_TRUE(child.waitForStarted(5000));
        const bool ended =
            fx::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            child.kill();
            child.waitForFinished(3000);
        }
        const std::string log = child.readAll().toStdString();
        EXPECT_TRUE(ended) << "the child did not finish\n" << log;
        EXPECT_EQ(child.exitCode(), 0) << log;
        EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
        const auto measured = log.find("measured:");
        if (measured != std::string::npos)
            std::printf("%s: %s\n", c.name,
                        log.substr(measured, log.find('\n', measured) - measured).c_str());
    }
}

} // namespace
