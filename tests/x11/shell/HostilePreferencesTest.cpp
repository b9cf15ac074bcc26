#include "x11/support/X11Support.h"
#include "support/HostilePlists.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

namespace hostile = testing_support::hostile;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_window_t> windowsOf(qint64 pid, bool onlyVisible) {
    QProcess search;
    QStringList args{"search"};
    if (onlyVisible)
        args << "--onlyvisible";
    args << "--pid" << QString::number(pid);
    search.start("xdotool", args);
    search.waitForFinished(10000);
    std::vector<xcb_window_t> out;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(static_cast<xcb_window_t>(line.trimmed().toULong()));
    return out;
}

// A small window of the process that the tray has taken in: its parent is not the root and
// not a window manager's frame of normal size.
bool iconEmbedded(qint64 pid) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    for (xcb_window_t w : windowsOf(pid, false)) {
        auto tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), w), nullptr);
        auto geometry =
            xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), w), nullptr);
        const bool small = geometry && geometry->height <= 32 && geometry->width <= 64;
        const bool inside = tree && tree->parent != root;
        std::free(tree);
        std::free(geometry);
        if (small && inside)
            return true;
    }
    return false;
}

bool keptAside(const std::string& folder) {
    bool found = false;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            found = found || std::string(e->d_name).find(".corrupt-") != std::string::npos;
        closedir(d);
    }
    return found;
}

// With each crafted preferences file the program starts as on a first run: the file is kept
// aside, the welcome alert comes, and once it is answered the icon sits in the tray.
TEST(HostilePreferences, TheProgramStartsNormallyWithEachAsItsPreferencesFile) {
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    std::vector<hostile::Shape> shapes{
        {"shared references", hostile::sharedReferences(40)},
        {"binary nesting", hostile::deepBinary(100000)},
        {"XML nesting", hostile::deepXml(1000000)},
    };
    std::vector<hostile::Shape> all = hostile::refusedShapes();
    for (const auto& s : all)
        if (s.name == "object count 2^61 (table size overflows)")
            shapes.push_back(s);
    ASSERT_EQ(shapes.size(), 4u);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        testing_support::TempDir dir;
        const std::string config = dir.makeDir("config");
        dir.makeDir("home/.local/share");
        dir.writeFile("config/com.drevalo.Tolvane.plist", shape.bytes);
        QProcess program;
        QStringList env = QProcess::systemEnvironment();
        env << QString::fromStdString("HOME=" + dir / "home")
            << QString::fromStdString("XDG_CONFIG_HOME=" + config)
            << QString::fromStdString("XDG_DATA_HOME=" + dir / "home/.local/share")
            << "QT_QPA_PLATFORM=xcb";
        program.setEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TOLVANE_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const qint64 pid = program.processId();
        std::vector<xcb_window_t> alert;
        ASSERT_TRUE(fx::waitUntil(
            [&] {
                alert = windowsOf(pid, true);
                return !alert.empty() || program.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_EQ(program.state(), QProcess::Running) << "the program did not survive its start";
        ASSERT_FALSE(alert.empty()) << "no welcome alert";
        EXPECT_TRUE(keptAside(config));
        QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(alert.front()),
                                      "key", "--clearmodifiers", "Return"});
        EXPECT_TRUE(fx::waitUntil([&] { return iconEmbedded(pid); }, 30000))
            << "the icon never reached the tray";
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
}

} // namespace
