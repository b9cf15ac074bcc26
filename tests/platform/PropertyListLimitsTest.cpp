#include "formats/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/HostilePlists.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <random>

using namespace platform;
namespace hostile = testing_support::hostile;
using testing_support::TempDir;

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Objects and payload of a value as a consumer walking it would meet them.
std::uint64_t expandedObjects(const PlistValue& v) {
    std::uint64_t n = 1;
    if (const PlistArray* a = v.asArray())
        for (const auto& item : *a)
            n += expandedObjects(item);
    if (const PlistDictionary* d = v.asDictionary())
        for (const auto& [key, item] : *d)
            n += 1 + expandedObjects(item);
    return n;
}

std::string rawDate(double sinceReference) {
    hostile::Binary b;
    b.objects.push_back(hostile::Binary::date(sinceReference));
    return b.bytes();
}

} // namespace

// Each hostile shape is undecodable: refused as a whole, by every reader of stored files.
TEST(PropertyListLimits, HostileShapesAreUndecodable) {
    for (const auto& shape : hostile::refusedShapes()) {
        SCOPED_TRACE(shape.name);
        EXPECT_FALSE(plist::decode(shape.bytes));
        EXPECT_FALSE(plist::decode(Bytes(shape.bytes.begin(), shape.bytes.end())));
    }
}

// A refused file is a corrupt preferences file: kept aside byte for byte, the store starts
// empty, and the next start is an ordinary one.
TEST(PropertyListLimits, AHostilePreferencesFileIsKeptAsideAndTheNextStartIsNormal) {
    for (const auto& shape : hostile::refusedShapes()) {
        SCOPED_TRACE(shape.name);
        TempDir dir;
        const std::string file = dir.writeFile("com.drevalo.Tolvane.plist", shape.bytes);
        {
            UserDefaults store(file);
            EXPECT_FALSE(store.objectForKey("FocusModeEnabled"));
            auto names = namesIn(dir.path());
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("com.drevalo.Tolvane.plist.corrupt-", 0), 0u);
            store.setBool(true, "FocusModeEnabled");
            EXPECT_TRUE(store.lastWriteSucceeded());
        }
        UserDefaults again(file);
        EXPECT_TRUE(again.boolForKey("FocusModeEnabled"));
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);
    }
}

struct Boundary {
    const char* name;
    std::string accepted, refused;
};

// The limits sit exactly where they are documented, in both forms.
TEST(PropertyListLimits, LimitsHoldAtTheirBoundaries) {
    auto wideBinary = [](std::uint64_t refs) {
        hostile::Binary b;
        b.refSize = 1;
        b.objects.push_back(b.array(std::vector<std::uint64_t>(refs, 1)));
        b.objects.push_back(hostile::Binary::ascii("x"));
        return b.bytes();
    };
    const std::vector<Boundary> cases{
        {"binary depth", hostile::deepBinary(plist::kMaxDepth),
         hostile::deepBinary(plist::kMaxDepth + 1)},
        {"XML depth", hostile::deepXml(plist::kMaxDepth), hostile::deepXml(plist::kMaxDepth + 1)},
        {"expanded objects", wideBinary(plist::kMaxObjects - 1), wideBinary(plist::kMaxObjects)},
        {"shared references", hostile::sharedReferences(18), hostile::sharedReferences(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(plist::decode(c.accepted));
        EXPECT_FALSE(plist::decode(c.refused));
    }
}

// Shared objects are built once and written once: a value read with sharing goes back to the
// disk as small as it came, however often its parts are reached.
TEST(PropertyListLimits, SharedObjectsStaySharedThroughADecodeAndAnEncode) {
    const std::string input = hostile::sharedReferences(18);
    auto value = plist::decode(input);
    ASSERT_TRUE(value);
    EXPECT_EQ(expandedObjects(*value), (1u << 19) - 1);
    auto again = plist::encodeBinary(*value);
    ASSERT_TRUE(again);
    EXPECT_LT(again->size(), 2 * input.size());
    auto reread = plist::decode(*again);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(*reread == *value);
}

// A value the reader would refuse is never written.
TEST(PropertyListLimits, EncodersRefuseWhatTheReaderWouldRefuse) {
    PlistValue deep(std::uint64_t{1});
    for (std::size_t i = 0; i < plist::kMaxDepth; ++i)
        deep = PlistValue(PlistArray{deep});
    EXPECT_TRUE(plist::encodeBinary(deep));
    EXPECT_TRUE(plist::encodeXml(deep));
    PlistValue deeper(PlistArray{deep});
    EXPECT_FALSE(plist::encodeBinary(deeper));
    EXPECT_FALSE(plist::encodeXml(deeper));

    PlistValue wide(PlistArray(plist::kMaxObjects, PlistValue(true)));
    EXPECT_FALSE(plist::encodeBinary(wide));
    PlistValue doubled(PlistArray{PlistValue("a")});
    for (int i = 0; i < 20; ++i) // 2^20 objects reached through shared arrays
        doubled = PlistValue(PlistArray{doubled, doubled});
    EXPECT_FALSE(plist::encodeBinary(doubled));
}

// Dates come back bit for bit: ours through a file, and a file's through us.
TEST(PropertyListLimits, DatesRoundTripExactly) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> recent(5e8, 4e9);
    std::vector<double> ours{1767225600.123456789, 978307200.5, 1e9 + 1e-7, 4102444800.000001};
    for (int i = 0; i < 200; ++i)
        ours.push_back(recent(random));
    for (double t : ours) {
        SCOPED_TRACE(t);
        auto binary = plist::encodeBinary(PlistValue(Date{t}));
        ASSERT_TRUE(binary);
        auto decoded = plist::decode(*binary);
        ASSERT_TRUE(decoded && decoded->asDate());
        EXPECT_EQ(decoded->asDate()->timeIntervalSince1970, t);
    }
    // Stored counts of any precision, on both sides of 2001, are written back unchanged.
    std::uniform_real_distribution<double> stored(-6e10, 2.5e11);
    std::vector<double> theirs{0.0, -0.25, 1e-300, -1e-300, 788918400.1234567, -0.999999};
    for (int i = 0; i < 200; ++i)
        theirs.push_back(stored(random));
    for (double x : theirs) {
        SCOPED_TRACE(x);
        const std::string file = rawDate(x);
        auto decoded = plist::decode(file);
        ASSERT_TRUE(decoded && decoded->asStoredDate());
        EXPECT_EQ(decoded->asStoredDate()->sinceReferenceDate, x);
        auto written = plist::encodeBinary(*decoded);
        ASSERT_TRUE(written);
        auto reread = plist::decode(*written);
        ASSERT_TRUE(reread && reread->asStoredDate());
        EXPECT_EQ(std::memcmp(&reread->asStoredDate()->sinceReferenceDate, &x, 8), 0);
        if (std::fabs(x) >= 1) { // the XML form keeps whole seconds plus an exact fraction
            auto xml = plist::decode(*plist::encodeXml(*decoded));
            ASSERT_TRUE(xml && xml->asStoredDate());
            EXPECT_EQ(xml->asStoredDate()->sinceReferenceDate, x);
        }
    }
}

TEST(PropertyListLimits, StoredDatesSurviveRewritesExactly) {
    TempDir dir;
    const std::string file = dir / "com.drevalo.Tolvane.plist";
    const Date when{1767225600.123456789};
    UserDefaults(file).setObject(PlistValue(when), "ReviewPromptNextDate");
    for (int rewrite = 0; rewrite < 3; ++rewrite) {
        UserDefaults store(file);
        ASSERT_EQ(store.dateForKey("ReviewPromptNextDate"), when);
        store.setBool(rewrite % 2 == 0, "FocusModeEnabled");
    }
    EXPECT_EQ(UserDefaults(file).dateForKey("ReviewPromptNextDate"), when);
}
