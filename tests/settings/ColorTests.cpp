#include "StoreFixture.h"

#include "settings/DVColor.h"
#include "settings/DVFocusMode.h"
#include "settings/DVTintScreen.h"
#include "settings/PreferenceKeys.h"

#include <cmath>
#include <limits>

using platform::Bytes;
using platform::Color;
using platform::PlistDictionary;
using platform::PlistValue;

namespace {

struct NamedCase {
    const char* name;
    int red, green, blue;
};

Bytes encoded(const PlistValue& value) {
    return *platform::plist::encodeBinary(value);
}

PlistDictionary colorArchive(double r, double g, double b, double a) {
    return PlistDictionary{{"class", PlistValue("Color")},
                           {"red", PlistValue(r)},
                           {"green", PlistValue(g)},
                           {"blue", PlistValue(b)},
                           {"alpha", PlistValue(a)}};
}

PlistDictionary with(PlistDictionary archive, const std::string& key, PlistValue value) {
    archive.insert_or_assign(key, std::move(value));
    return archive;
}

PlistDictionary without(PlistDictionary archive, const std::string& key) {
    archive.erase(key);
    return archive;
}

} // namespace

TEST(DVColorCatalogue, NamesGiveTheirComponentsAndEverythingElseIsBlack) {
    const std::vector<NamedCase> cases{
        {"Black Color", 0, 0, 0},
        {"Red Color", 239, 54, 58},
        {"Orange Color", 252, 107, 10},
        {"Yellow Color", 234, 177, 18},
        {"Green Color", 32, 152, 68},
        {"Blue Color", 37, 121, 204},
        {"White Color", 255, 255, 255},
        {"Custom Color", 0, 0, 0},
        {"", 0, 0, 0},
        {"red color", 0, 0, 0},
        {"Red Color ", 0, 0, 0},
        {"Purple Color", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Color color = DVColor::shared().colorNamed(c.name);
        EXPECT_DOUBLE_EQ(color.red, c.red / 255.0);
        EXPECT_DOUBLE_EQ(color.green, c.green / 255.0);
        EXPECT_DOUBLE_EQ(color.blue, c.blue / 255.0);
        EXPECT_EQ(color.alpha, 1.0);
    }
    EXPECT_EQ(DVColor::shared().colorNamed("Blue Color").blue, 0.8);
    EXPECT_EQ(DVColor::shared().colorNamed("White Color"), (Color{1, 1, 1, 1}));
}

TEST(DVColorArchive, ColoursRoundTripExactly) {
    const std::vector<Color> colours{
        Color::black(),       Color::clear(),
        {1, 1, 1, 1},         {37 / 255.0, 121 / 255.0, 204 / 255.0, 0.4},
        {0.1, 0.2, 0.3, 0.0}, {1e-300, 0.5, 1.0 - 1e-16, 1}};
    for (const auto& colour : colours) {
        SCOPED_TRACE(colour.red);
        auto back = unarchiveColor(archiveColor(colour));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, colour);
    }
    // A colour outside the unit range is stored in range, so it always reads back.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto clamped = unarchiveColor(archiveColor(Color{1.5, -0.5, nan, 2}));
    ASSERT_TRUE(clamped);
    EXPECT_EQ(*clamped, (Color{1, 0, 0, 1}));
}

// Anything that is not a colour archive is no colour: the settings keep their default colours.
class DVColorGarbage : public StoreFixture {};

TEST_F(DVColorGarbage, DataThatIsNotAColourLeavesTheDefaultColour) {
    const PlistDictionary good = colorArchive(0.2, 0.4, 0.6, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"empty", Bytes{}},
        {"random bytes", Bytes{0x13, 0x37, 0x00, 0xFF, 0x42}},
        {"truncated archive",
         [&] {
             Bytes b = encoded(PlistValue(good));
             b.resize(b.size() - 5);
             return b;
         }()},
        {"string", encoded(PlistValue("Red Color"))},
        {"array of reals", encoded(PlistValue(platform::PlistArray{PlistValue(0.5)}))},
        {"no class marker", encoded(PlistValue(without(good, "class")))},
        {"other class", encoded(PlistValue(with(good, "class", PlistValue("Font"))))},
        {"missing alpha", encoded(PlistValue(without(good, "alpha")))},
        {"component as string", encoded(PlistValue(with(good, "red", PlistValue("0.5"))))},
        {"component as integer",
         encoded(PlistValue(with(good, "green", PlistValue(std::uint64_t{1}))))},
        {"above one", encoded(PlistValue(with(good, "blue", PlistValue(1.5))))},
        {"below zero", encoded(PlistValue(with(good, "alpha", PlistValue(-0.1))))},
        {"not a number", encoded(PlistValue(with(good, "red", PlistValue(nan))))},
        {"infinite", encoded(PlistValue(with(good, "red", PlistValue(HUGE_VAL))))},
        {"XML text",
         [] {
             auto xml = *platform::plist::encodeXml(PlistValue("Color"));
             return Bytes(xml.begin(), xml.end());
         }()},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(unarchiveColor(data));
        defaults->setObject(PlistValue(data), keys::SelectedCustomDimColor);
        defaults->setObject(PlistValue(data), keys::SelectedCustomTintScreenColor);
        relaunch();
        EXPECT_FALSE(colorForKey(keys::SelectedCustomDimColor));
        EXPECT_EQ(DVFocusMode::shared().selectedCustomDimColor, Color::black());
        EXPECT_EQ(DVTintScreen::shared().selectedCustomTintScreenColor,
                  DVColor::shared().colorNamed("Orange Color"));
    }
    // The same data with a good archive does load, so the cases above fail for their own reason.
    defaults->setObject(PlistValue(encoded(PlistValue(good))), keys::SelectedCustomDimColor);
    relaunch();
    EXPECT_EQ(DVFocusMode::shared().selectedCustomDimColor, (Color{0.2, 0.4, 0.6, 1.0}));
}
