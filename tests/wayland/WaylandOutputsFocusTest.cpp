#include "wayland/FocusFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

// Adds an output to the shared sway session, switched off again at the end: this file's tests
// run after the sway tests that expect one output (the tier runs in file order, one at a time).
namespace {

using namespace focus_tests;

std::vector<std::string> outputNames() {
    std::vector<std::string> names;
    const auto outputs = QJsonDocument::fromJson(
        QByteArray::fromStdString(wl::run("swaymsg", {"-r", "-t", "get_outputs"})));
    for (const auto& o : outputs.array())
        names.push_back(o.toObject().value("name").toString().toStdString());
    return names;
}

// A suite of its own, so that it runs after the one-output sway suites.
class WlFocusOutputs : public WlFocusMode {};

// With a second output beside the first, the dim lies on both: the hole is cut where the
// focused window is in the layout, on whichever output that is.
TEST_F(WlFocusOutputs, TheDimLiesOnEveryOutputAndTheHoleIsWhereTheWindowIs) {
    const auto before = outputNames();
    ASSERT_TRUE(wl::sway({"create_output"}));
    std::string added;
    ASSERT_TRUE(wl::waitUntil([&] {
        for (const auto& name : outputNames())
            if (std::find(before.begin(), before.end(), name) == before.end())
                added = name;
        return !added.empty();
    }));
    const QString second = QString::fromStdString(added);
    // The later tests find one output showing workspace 1 again, whatever this one's end.
    struct Unplug {
        QString name;
        ~Unplug() {
            wl::sway({"output", name, "disable"});
            wl::sway({"focus", "output", "HEADLESS-1"});
            wl::sway({"workspace", "1"});
        }
    } unplug{second};
    ASSERT_TRUE(wl::sway({"output", second, "resolution", "1280x800", "position", "1280", "0"}));
    ASSERT_TRUE(wl::sway({"focus", "output", "HEADLESS-1"}));
    ASSERT_TRUE(wl::sway({"focus", "right"}));
    QRgb bare = 0;
    ASSERT_TRUE(wl::waitUntil([&] {
        const QImage shot = wl::screenshot();
        if (shot.width() < 2560)
            return false;
        bare = shot.pixel(1920, 400);
        return true;
    }));

    startProgram();
    const auto dimmedBare = [&bare](QRgb p) {
        return std::abs(qRed(p) - int(qRed(bare) * 0.4)) <= 2 &&
               std::abs(qGreen(p) - int(qGreen(bare) * 0.4)) <= 2 &&
               std::abs(qBlue(p) - int(qBlue(bare) * 0.4)) <= 2;
    };
    std::string seen;
    const auto layoutShows = [&](bool leftBright, bool rightBright, bool secondBright) {
        return wl::waitUntil(
            [&] {
                const QImage shot = wl::screenshot();
                if (shot.width() < 2560)
                    return false;
                const QRgb l = shot.pixel(320, 400), r = shot.pixel(960, 400),
                           o = shot.pixel(1920, 400);
                seen = "left " + hex(l) + ", right " + hex(r) + ", second output " + hex(o) +
                       " (bare " + hex(bare) + ")";
                return (leftBright ? isWhite(l) : isDimmed(l)) &&
                       (rightBright ? isWhite(r) : isDimmed(r)) &&
                       (secondBright ? isWhite(o) : dimmedBare(o));
            },
            15000);
    };
    EXPECT_TRUE(layoutShows(false, true, false)) << seen;

    // A window of the second output takes the focus: the hole moves there.
    ASSERT_TRUE(wl::sway({"focus", "output", second}));
    auto third = wl::startWhiteClient(dir / "third-presses");
    ASSERT_TRUE(wl::waitUntil([&] { return one(*third) != 0; }, 20000));
    EXPECT_TRUE(layoutShows(false, false, true)) << seen << "\n" << wl::swayWindows();
    third.reset();
    program->stop();
}

} // namespace
