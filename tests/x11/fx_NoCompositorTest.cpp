#include "fx_Support.h"

#include "platform/qt/QtOverlayWindow.h"
#include "platform/x11/X11CompositorWatcher.h"
#include "platform/x11/X11GammaTint.h"
#include "platform/x11/X11Overlay.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <cmath>

// Without a compositing manager an ARGB window shows opaque. These cases run in a child process
// on an X server of their own that has no compositor (the session's has xcompmgr).

namespace {

using platform::x11::X11GammaTint;
using platform::x11::XcbConnection;

constexpr const char* ModeVariable = "TOLVANE_FX_NO_COMPOSITOR";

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

    // Runs one child case on this server; its exit code, its output in log.
    int runChild(const char* mode, std::string& log) {
        QProcess child;
        QStringList env = QProcess::systemEnvironment();
        env.removeIf([](const QString& v) { return v.startsWith("DISPLAY="); });
        env << QString("DISPLAY=%1").arg(QString::fromStdString(display_))
            << QString("%1=%2").arg(ModeVariable, mode) << "QT_QPA_PLATFORM=xcb";
        child.setEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=FxNoCompositorChild.*"});
        fx::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
        log = child.readAll().toStdString();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

private:
    QProcess server_;
    std::string output_;
    std::string display_;
};

bool childMode(const char* mode) {
    const char* m = std::getenv(ModeVariable);
    return m && std::string(m) == mode;
}

TEST(FxNoCompositor, TranslucentWindowsNeverCoverTheScreenOpaque) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string log;
    EXPECT_EQ(server.runChild("windows", log), 0) << log;
}

TEST(FxNoCompositor, ACompositorStartedAndKilledWhileTheTintIsOnIsNoticedAtOnce) {
    if (!fx::haveDisplay())
        GTEST_SKIP() << "no X server";
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string log;
    EXPECT_EQ(server.runChild("compositor", log), 0) << log;
}

class FxNoCompositorChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv(ModeVariable))
            GTEST_SKIP() << "runs on a private X server only";
        x = XcbConnection::open();
        ASSERT_TRUE(x);
    }
    std::unique_ptr<platform::Window> overlay(long level, platform::Color color, bool ignores,
                                              bool tint = false) {
        auto w = tint ? factory.createTintWindow({{0, 0}, {640, 480}}, 0, 2, false)
                      : factory.createWindow({{0, 0}, {640, 480}}, 0, 2, false);
        w->setLevel(level);
        w->setBackgroundColor(color);
        w->setIgnoresMouseEvents(ignores);
        return w;
    }
    unsigned id(const std::unique_ptr<platform::Window>& w) { return unsigned(w->windowNumber()); }

    std::unique_ptr<XcbConnection> x;
    platform::qtbackend::QtWindowFactory factory;
};

class Dot : public platform::View {
public:
    void drawRect(platform::Painter& painter, platform::Rect) override {
        platform::BezierPath path;
        path.moveToPoint({0, 0});
        path.lineToPoint({10, 0});
        path.lineToPoint({10, 10});
        path.lineToPoint({0, 10});
        path.closePath();
        painter.fillPath(path, {1, 0, 0, 1}, platform::WindingRule::NonZero);
    }
};

TEST_F(FxNoCompositorChild, Windows) {
    if (!childMode("windows"))
        GTEST_SKIP();
    ASSERT_FALSE(platform::x11::hasCompositingManager(*x));
    X11GammaTint& gamma = X11GammaTint::shared();

    // The dim window stays hidden.
    auto dim = overlay(platform::NormalWindowLevel, {0, 0, 0, 0.8}, true);
    dim->orderFrontRegardless();
    fx::settle(200);
    EXPECT_FALSE(fx::isMapped(*x, id(dim)));
    EXPECT_TRUE(dim->isVisible());
    EXPECT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);

    // The tint becomes the blend on the output's gamma ramps, and goes with orderOut.
    const platform::Color orange{252 / 255.0, 107 / 255.0, 10 / 255.0, 0.2};
    auto tint = overlay(platform::ScreenSaverWindowLevel, orange, true, true);
    tint->orderFrontRegardless();
    fx::settle(200);
    EXPECT_FALSE(fx::isMapped(*x, id(tint)));
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    // Only the tint falls back to the ramps: another window of the same look shows nothing.
    auto lookalike = overlay(platform::ScreenSaverWindowLevel, orange, true);
    lookalike->orderFrontRegardless();
    EXPECT_EQ(lookalike->presentation(), platform::WindowPresentation::Nothing);
    lookalike->orderOut();
    EXPECT_TRUE(gamma.isApplied());
    // (Xvfb does not read its ramps back faithfully: what was sent is checked.)
    ASSERT_TRUE(gamma.isApplied());
    const auto original = gamma.originalRamps();
    ASSERT_EQ(original.size(), 3u);
    ASSERT_FALSE(original[0].empty());
    const double target[3] = {orange.red, orange.green, orange.blue};
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(gamma.sentRamps()[ch], X11GammaTint::blendRamp(original[ch], target[ch], 0.2));
    tint->orderOut();
    EXPECT_FALSE(gamma.isApplied());
    EXPECT_EQ(gamma.sentRamps(), original);
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Nothing);

    // The ring window is cut to its drawing.
    auto ring = overlay(platform::ScreenSaverWindowLevel, platform::Color::clear(), true);
    auto dot = std::make_shared<Dot>();
    ring->addSubview(dot);
    dot->setFrame({{20, 20}, {10, 10}});
    ring->orderFrontRegardless();
    // (Root rows 450..459: the view's frame is y up.)
    EXPECT_TRUE(fx::waitUntil([&] {
        return fx::isMapped(*x, id(ring)) &&
               fx::shapeExtents(*x, id(ring)) == std::array<int, 4>{20, 450, 30, 460};
    }));
    EXPECT_EQ(ring->presentation(), platform::WindowPresentation::Window);

    // Once a compositing manager owns its selection, translucent windows show as windows.
    xcb_window_t owner = xcb_generate_id(x->get());
    xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, owner, x->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x->get(), owner, x->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(x->get());
    ASSERT_TRUE(platform::x11::hasCompositingManager(*x));
    dim->orderFrontRegardless();
    tint->orderFrontRegardless();
    EXPECT_TRUE(
        fx::waitUntil([&] { return fx::isMapped(*x, id(dim)) && fx::isMapped(*x, id(tint)); }));
    EXPECT_FALSE(gamma.isApplied());
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::Window);

    // The compositing manager goes while both are up: neither may stay on screen drawn opaque.
    xcb_destroy_window(x->get(), owner);
    xcb_flush(x->get());
    EXPECT_TRUE(
        fx::waitUntil([&] { return !fx::isMapped(*x, id(dim)) && !fx::isMapped(*x, id(tint)); }));
    EXPECT_TRUE(gamma.isApplied());
    EXPECT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    EXPECT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);
    tint->orderOut();
    EXPECT_FALSE(gamma.isApplied());
}

TEST_F(FxNoCompositorChild, Compositor) {
    if (!childMode("compositor"))
        GTEST_SKIP();
    auto& watcher = platform::x11::X11CompositorWatcher::shared();
    const platform::Color orange{252 / 255.0, 107 / 255.0, 10 / 255.0, 0.2};
    auto tint = overlay(platform::ScreenSaverWindowLevel, orange, true, true);
    auto dim = overlay(platform::NormalWindowLevel, {0, 0, 0, 0.8}, true);
    tint->orderFrontRegardless();
    dim->orderFrontRegardless();
    ASSERT_TRUE(watcher.isWatching());
    ASSERT_EQ(tint->presentation(), platform::WindowPresentation::GammaRamps);
    ASSERT_EQ(dim->presentation(), platform::WindowPresentation::Nothing);
    const auto trips = watcher.roundTrips();

    // Nothing asks while the compositing manager comes and goes: the windows hear of it.
    using platform::WindowPresentation;
    for (int round = 0; round < 2; ++round) {
        QProcess compositor;
        compositor.start("xcompmgr", {"-n"});
        ASSERT_TRUE(compositor.waitForStarted());
        EXPECT_TRUE(fx::waitUntil([&] {
            return tint->presentation() == WindowPresentation::Window &&
                   dim->presentation() == WindowPresentation::Window &&
                   fx::isMapped(*x, id(tint)) && fx::isMapped(*x, id(dim));
        })) << "round "
            << round;
        EXPECT_FALSE(X11GammaTint::shared().isApplied());
        compositor.kill();
        compositor.waitForFinished();
        EXPECT_TRUE(fx::waitUntil([&] {
            return tint->presentation() == WindowPresentation::GammaRamps &&
                   dim->presentation() == WindowPresentation::Nothing &&
                   !fx::isMapped(*x, id(tint)) && !fx::isMapped(*x, id(dim));
        })) << "round "
            << round;
        EXPECT_TRUE(X11GammaTint::shared().isApplied());
    }
    EXPECT_EQ(watcher.roundTrips(), trips);
    tint->orderOut();
    EXPECT_FALSE(X11GammaTint::shared().isApplied());
}

} // namespace
