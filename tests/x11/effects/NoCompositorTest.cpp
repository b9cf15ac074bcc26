#include "x11/support/X11Support.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <string>

// Without a compositing manager an ARGB window shows opaque. These cases run in a child process
// (the no-compositor helper program) on an X server of their own that has no compositor (the
// session's has xcompmgr).

namespace {

class PrivateServer {
public:
    PrivateServer() {
        server_.start("Xvfb",
                      {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        fx::waitUntil(
            [this] {
                output_ += server_.readAllStandardOutput().toStdString();
                return output_.find('\n') != std::string::npos ||
                       server_.state() == QProcess::NotRunning;
            },
            10000);
        if (output_.find('\n') != std::string::npos)
            display_ = ":" + output_.substr(0, output_.find('\n'));
    }
    ~PrivateServer() {
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(3000);
    }
    const std::string& display() const { return display_; }

    // Runs one case of the no-compositor helper program on this server; its exit code (-1 when
    // the case did not run and pass), its output in log.
    int runChild(const char* name, std::string& log) {
        QProcess child;
        QStringList env = QProcess::systemEnvironment();
        env.removeIf([](const QString& v) { return v.startsWith("DISPLAY="); });
        env << QString("DISPLAY=%1").arg(QString::fromStdString(display_)) << "QT_QPA_PLATFORM=xcb";
        child.setEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(TOLVANE_NO_COMPOSITOR_HELPER,
                    {QString("--gtest_filter=FxNoCompositorChild.%1").arg(name)});
        fx::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
        log = child.readAll().toStdString();
        if (log.find("[  PASSED  ] 1 test") == std::string::npos)
            return -1;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

private:
    QProcess server_;
    std::string output_;
    std::string display_;
};

TEST(FxNoCompositor, TranslucentWindowsNeverCoverTheScreenOpaque) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string log;
    EXPECT_EQ(server.runChild("Windows", log), 0) << log;
}

TEST(FxNoCompositor, ACompositorStartedAndKilledWhileTheTintIsOnIsNoticedAtOnce) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string log;
    EXPECT_EQ(server.runChild("Compositor", log), 0) << log;
}

TEST(FxNoCompositor, EffectsThatCannotShowSayWhyAndStayOff) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string log;
    EXPECT_EQ(server.runChild("Refusals", log), 0) << log;
}

} // namespace
