#include "support/TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// One real `cmake --install` of this build into a temporary prefix, shared by the tests here.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<testing_support::TempDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TOLVANE_CMAKE), {"--install", TOLVANE_BUILD_DIR, "--prefix",
                                                      QString::fromStdString(prefix_->path())});
        installed_ = install.waitForFinished(120000) &&
                     install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        log_ = install.readAll().toStdString();
    }
    static void TearDownTestSuite() { prefix_.reset(); }

    void SetUp() override { ASSERT_TRUE(installed_) << log_; }

    static std::string installed(const std::string& relative) { return *prefix_ / relative; }

private:
    static inline std::unique_ptr<testing_support::TempDir> prefix_;
    static inline bool installed_ = false;
    static inline std::string log_;
};

const std::string kIcons = "share/icons/hicolor/";

TEST_F(InstalledTree, LaysOutTheProgramAndItsDesktopFilesInTheStandardPlaces) {
    struct Entry {
        std::string path;
        bool executable;
    };
    const Entry entries[] = {
        {"bin/tolvane", true},
        {"bin/tolvane-launcher", true},
        {"share/applications/com.drevalo.Tolvane.desktop", false},
        {"share/metainfo/com.drevalo.Tolvane.metainfo.xml", false},
        {"share/man/man1/tolvane.1", false},
        {kIcons + "scalable/apps/com.drevalo.Tolvane.svg", false},
        {kIcons + "symbolic/apps/com.drevalo.Tolvane-symbolic.svg", false},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.path);
        const QFileInfo info(QString::fromStdString(installed(e.path)));
        EXPECT_TRUE(info.isFile());
        EXPECT_GT(info.size(), 0);
        EXPECT_EQ(info.isExecutable(), e.executable);
    }
    for (const char* svg : {"scalable/apps/com.drevalo.Tolvane.svg",
                            "symbolic/apps/com.drevalo.Tolvane-symbolic.svg"}) {
        SCOPED_TRACE(svg);
        EXPECT_TRUE(QSvgRenderer(QString::fromStdString(installed(kIcons + svg))).isValid());
    }
}

// The keys of a desktop entry's main group.
std::map<std::string, std::string> desktopEntry(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (line.starts_with('['))
            inMain = line == "[Desktop Entry]";
        else if (const auto eq = line.find('='); inMain && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

TEST_F(InstalledTree, DesktopEntryStartsTheInstalledProgramWithTheInstalledIcon) {
    auto keys = desktopEntry(installed("share/applications/com.drevalo.Tolvane.desktop"));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Categories"], "Utility;");
    EXPECT_EQ(keys["StartupNotify"], "false");
    // The menu lists the program, it does not start it at login.
    for (const auto& [key, value] : keys)
        EXPECT_FALSE(key.starts_with("X-GNOME-Autostart")) << key;
    for (const char* key : {"Exec", "TryExec"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(
            QFileInfo(QString::fromStdString(installed("bin/" + keys[key]))).isExecutable());
    }
    // The theme looks the name up as the file name of each icon.
    ASSERT_EQ(keys["Icon"], "com.drevalo.Tolvane");
    for (const std::string icon :
         {"scalable/apps/com.drevalo.Tolvane.svg", "48x48/apps/com.drevalo.Tolvane.png",
          "256x256/apps/com.drevalo.Tolvane.png"}) {
        SCOPED_TRACE(icon);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(installed(kIcons + icon))));
    }
}

// The smallest rectangle holding every visible pixel; antialiasing leaves a faint trace
// (alpha below 1/8) just outside an edge.
QRect drawnArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 32)
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(InstalledTree, EveryPngIconShowsTheWholeTileWithItsToolbox) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        QImage image(
            QString::fromStdString(installed(kIcons + name + "/apps/com.drevalo.Tolvane.png")));
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), QSize(size, size));
        ASSERT_TRUE(image.hasAlphaChannel());
        image = image.convertToFormat(QImage::Format_ARGB32);

        // Not clipped: a clear margin on every side. Drawn to scale: the tile spans most
        // of the square, centred in it.
        const QRect area = drawnArea(image);
        ASSERT_FALSE(area.isEmpty()) << "blank";
        EXPECT_GE(area.left(), 1);
        EXPECT_GE(area.top(), 1);
        EXPECT_LE(area.right(), size - 2);
        EXPECT_LE(area.bottom(), size - 2);
        EXPECT_GE(area.width(), size * 8 / 10);
        EXPECT_GE(area.height(), size * 8 / 10);
        EXPECT_LE(std::abs(area.center().x() * 2 + 1 - size), 2);
        EXPECT_LE(std::abs(area.center().y() * 2 + 1 - size), 2);

        // Not blank: an opaque blue tile with a white toolbox on it.
        int blue = 0, white = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) < 250)
                    continue;
                if (qBlue(p) > 150 && qRed(p) < 100)
                    ++blue;
                else if (qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220)
                    ++white;
            }
        EXPECT_GT(blue, size * size * 4 / 10);
        EXPECT_GT(white, size * size / 20);
    }
}

} // namespace
