#include "formats/PropertyList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

using namespace platform;

namespace {

std::string bytesOf(const char* text, std::size_t length) {
    return std::string(text, length);
}

PlistValue nested(int depth) {
    PlistValue value(std::uint64_t{7});
    for (int i = 0; i < depth; ++i)
        value = (i % 2) ? PlistValue(PlistArray{value}) : PlistValue(PlistDictionary{{"k", value}});
    return value;
}

// A one-object binary property list holding raw string bytes under the given marker (0x50 for
// single-byte text, 0x60 for UTF-16 with length in code units).
Bytes binaryString(std::uint8_t marker, const Bytes& payload, std::size_t count) {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    out.push_back(static_cast<std::uint8_t>(marker | count));
    out.insert(out.end(), payload.begin(), payload.end());
    const auto offsetTable = static_cast<std::uint8_t>(out.size());
    out.push_back(8);
    Bytes trailer(32, 0);
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = 1; // one object
    trailer[31] = offsetTable;
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

const PlistValue& sample() {
    static const PlistValue value(PlistDictionary{
        {"flag", PlistValue(true)},
        {"count", PlistValue(std::uint64_t{42})},
        {"ratio", PlistValue(0.8)},
        {"title", PlistValue("Orange Color")},
        {"blob", PlistValue(Bytes{0, 1, 2, 254, 255})},
        {"when", PlistValue(Date{1700000000})},
        {"list", PlistValue(PlistArray{PlistValue("a"), PlistValue(PlistDictionary{})})},
    });
    return value;
}

} // namespace

struct RoundTripCase {
    const char* name;
    PlistValue value;
};

// Values that must come back exactly, in binary and in XML.
TEST(PropertyList, ValuesRoundTripExactly) {
    const std::vector<RoundTripCase> cases{
        {"false", PlistValue(false)},
        {"true", PlistValue(true)},
        {"zero", PlistValue(std::uint64_t{0})},
        {"uint64 max", PlistValue(std::numeric_limits<std::uint64_t>::max())},
        {"above int64 max", PlistValue(std::uint64_t{1} << 63)},
        {"real", PlistValue(204.0 / 255.0)},
        {"tiny real", PlistValue(5e-324)},
        {"empty string", PlistValue("")},
        {"ascii string", PlistValue("15 Minutes")},
        {"non-ascii string", PlistValue("Grüße \xE2\x9C\x93 \xF0\x9F\x8E\xA8")},
        {"empty data", PlistValue(Bytes{})},
        {"data with NUL", PlistValue(Bytes{0, 0, 0x80, 0xFF, 0})},
        {"epoch", PlistValue(Date{0})},
        {"reference date", PlistValue(Date{978307200})},
        {"recent date", PlistValue(Date{1767225600})},
        {"empty array", PlistValue(PlistArray{})},
        {"empty dictionary", PlistValue(PlistDictionary{})},
        {"nested", PlistValue(PlistArray{sample(), PlistValue(PlistArray{sample()})})},
        {"deep", nested(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto binary = plist::encodeBinary(c.value);
        ASSERT_TRUE(binary);
        auto fromBinary = plist::decode(*binary);
        ASSERT_TRUE(fromBinary);
        EXPECT_TRUE(*fromBinary == c.value);

        auto xml = plist::encodeXml(c.value);
        ASSERT_TRUE(xml);
        auto fromXml = plist::decode(*xml);
        ASSERT_TRUE(fromXml);
        EXPECT_TRUE(*fromXml == c.value);
    }
}

// The binary form as another reader sees it: libplist's plistutil turns what the writer made
// into XML, which the XML reader (no part of the binary writer) must read as the text stored.
TEST(PropertyList, BinaryTextReadsTheSameInLibplist) {
    std::string mixed;
    while (mixed.size() < 100000)
        mixed += "line caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA8 end\n";
    const std::vector<std::pair<const char*, std::string>> texts{
        {"ascii, 14 bytes", "fourteen bytes"},
        {"ascii, 15 bytes", "fifteen bytes.."},
        {"latin", "Gr\xC3\xBC\xC3\x9F"},
        {"three-byte", "\xE2\x9C\x93 \xE6\x97\xA5"},
        {"four-byte pair", "\xF0\x9F\x8E\xA8\xF0\x9F\x98\x80"},
        {"14 units", std::string("\xC3\xA9") + "thirteen more"},
        {"15 units", std::string("\xC3\xA9") + "fourteen more."},
        {"repaired", "bad \xFF byte"},
        {"long mixed", mixed},
    };
    testing_support::TempDir dir;
    PlistDictionary values;
    for (const auto& [name, text] : texts)
        values.emplace(name, PlistValue(text));
    values.emplace("key \xC3\xA9", PlistValue("value"));
    const auto binary = plist::encodeBinary(PlistValue(values));
    ASSERT_TRUE(binary);
    const std::string in = dir / "in.plist", out = dir / "out.xml";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(binary->data()),
               static_cast<std::streamsize>(binary->size()));
    ASSERT_EQ(std::system(("plistutil -i '" + in + "' -o '" + out + "' -f xml").c_str()), 0);
    std::ifstream xmlFile(out, std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(xmlFile), {}};
    const auto read = plist::decode(xml);
    ASSERT_TRUE(read && read->asDictionary()) << xml.substr(0, 200);
    const PlistDictionary& got = *read->asDictionary();
    EXPECT_EQ(got.size(), values.size());
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        auto it = got.find(name);
        ASSERT_NE(it, got.end());
        ASSERT_TRUE(it->second.asString());
        const std::string expected =
            std::string(name) == "repaired" ? "bad \xEF\xBF\xBD byte" : text;
        EXPECT_EQ(*it->second.asString(), expected);
    }
    EXPECT_TRUE(got.count("key \xC3\xA9"));
}

TEST(PropertyList, DatesKeepSubSecondsAndSidesOfTheReferenceDate) {
    // The binary form keeps microseconds, also before 2001 where the stored count is negative.
    for (double t : {0.25, 978307198.5, 978307195.75, 978307200.5, 1700000000.125, -1e9 + 0.5}) {
        SCOPED_TRACE(t);
        auto decoded = plist::decode(*plist::encodeBinary(PlistValue(Date{t})));
        ASSERT_TRUE(decoded && decoded->asDate());
        EXPECT_NEAR(decoded->asDate()->timeIntervalSince1970, t, 1e-6);
    }
}

TEST(PropertyList, DatesOutsideTheStorableRangeAreClampedNotBroken) {
    for (double t : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(t);
        auto binary = plist::encodeBinary(PlistValue(Date{t}));
        ASSERT_TRUE(binary);
        auto decoded = plist::decode(*binary);
        ASSERT_TRUE(decoded && decoded->asDate());
        EXPECT_TRUE(std::isfinite(decoded->asDate()->timeIntervalSince1970));
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::string stored;
};

// Text that is not well-formed UTF-8 (or holds NUL, which the XML form cannot carry) is stored with
// U+FFFD for each offending byte; nothing after it is lost, in values and in keys.
TEST(PropertyList, MalformedTextKeepsEverythingAroundTheBadBytes) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<TextCase> cases{
        {"embedded NUL", bytesOf("a\0b", 3), "a" + fffd + "b"},
        {"leading NUL", bytesOf("\0tail", 5), fffd + "tail"},
        {"stray byte",
         "a\xFF"
         "b",
         "a" + fffd + "b"},
        {"lone continuation", "x\x80y", "x" + fffd + "y"},
        {"cut sequence", "end\xE2\x82", "end" + fffd + fffd},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"Latin-1 file name", "/home/u/caf\xE9.txt", "/home/u/caf" + fffd + ".txt"},
        {"valid stays", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue value(PlistDictionary{{c.text, PlistValue(c.text)}});
        auto decoded = plist::decode(*plist::encodeBinary(value));
        ASSERT_TRUE(decoded);
        const PlistValue* member = decoded->find(c.stored);
        ASSERT_TRUE(member);
        ASSERT_TRUE(member->asString());
        EXPECT_EQ(*member->asString(), c.stored);
    }
}

TEST(PropertyList, DecodedStringsAreCleanedToo) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Single-byte text with a byte above 0x7F, and UTF-16 text holding U+0000.
    auto latin = plist::decode(binaryString(0x50, Bytes{'a', 0xFF, 'b'}, 3));
    ASSERT_TRUE(latin && latin->asString());
    EXPECT_EQ(*latin->asString(), "a" + fffd + "b");
    auto utf16 = plist::decode(binaryString(0x60, Bytes{0, 'a', 0, 0, 0, 0xE9}, 3));
    ASSERT_TRUE(utf16 && utf16->asString());
    EXPECT_EQ(*utf16->asString(), "a" + fffd + "\xC3\xA9");
}

// The XML form gives back exactly what it was given, or refuses to write it: a reader turns a
// literal carriage return into a line feed and rejects most control characters outright.
TEST(PropertyList, XmlWriterCarriesTextUnchangedOrRefuses) {
    struct Case {
        const char* name;
        std::string text;
        bool writable;
    };
    const std::vector<Case> cases{
        {"carriage return", "one\rtwo\r\nthree\r", true},
        {"tab and line feed", "a\tb\nc", true},
        {"markup characters", "<a href=\"x\">&amp;</a> ]]>", true},
        {"U+0001",
         std::string("a\x01"
                     "b"),
         false},
        {"escape", std::string("\x1b[0m"), false},
        {"NUL", bytesOf("a\0b", 3), false},
        {"U+FFFE", "a\xEF\xBF\xBE", false},
        {"U+FFFF", "a\xEF\xBF\xBF", false},
        {"not UTF-8", "caf\xE9", false},
        {"U+FFFD itself", "a\xEF\xBF\xBD", true},
        {"U+0085 and U+2028",
         "a\xC2\x85"
         "b\xE2\x80\xA8",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PlistValue& value :
             {PlistValue(c.text), PlistValue(PlistDictionary{{c.text, PlistValue(true)}}),
              PlistValue(PlistArray{PlistValue(std::uint64_t{1}), PlistValue(c.text)})}) {
            const auto xml = plist::encodeXml(value);
            EXPECT_EQ(bool(xml), c.writable);
            if (!xml)
                continue;
            const auto back = plist::decode(*xml);
            ASSERT_TRUE(back);
            EXPECT_TRUE(*back == value);
        }
    }
}

TEST(PropertyList, AbsurdNestingIsRefusedNotOverflowed) {
    EXPECT_FALSE(plist::encodeBinary(nested(2000)));
    EXPECT_FALSE(plist::encodeXml(nested(2000)));
}

TEST(PropertyList, NonPropertyListInputIsAbsent) {
    const std::vector<std::string> inputs{"",
                                          "bplist00",
                                          "bplist00\xFF\xFF\xFF",
                                          "<?xml version=\"1.0\"?><plist><dict><key>a",
                                          "not a property list at all",
                                          std::string(64, '\0'),
                                          "<plist version=\"1.0\"><integer>-</integer></plist>"};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input);
        auto decoded = plist::decode(input);
        if (decoded) { // a lenient parse is fine, as long as it is a usable value
            EXPECT_TRUE(plist::encodeBinary(*decoded));
        }
    }
    EXPECT_FALSE(plist::decode(std::string()));
    EXPECT_FALSE(plist::decode(Bytes{}));
    EXPECT_FALSE(plist::readFile("/nonexistent/folder/file.plist"));
}

// Thousands of damaged encodings: every one either decodes to a value that encodes again, or is
// absent. None may crash or hang.
TEST(PropertyList, MutatedInputsNeverCrash) {
    const Bytes binary = *plist::encodeBinary(PlistValue(PlistArray{sample(), sample()}));
    const std::string xmlText = *plist::encodeXml(sample());
    const Bytes xml(xmlText.begin(), xmlText.end());
    std::mt19937 random(20240611);
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes input = (round % 4 == 3) ? xml : binary;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const std::size_t at = random() % input.size();
            switch (random() % 5) {
            case 0:
                input[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1:
                input[at] = static_cast<std::uint8_t>(random());
                break;
            case 2:
                input.resize(at);
                break;
            case 3:
                input.insert(input.begin() + static_cast<long>(at),
                             static_cast<std::uint8_t>(random()));
                break;
            default:
                input[at] = (random() % 2) ? 0xFF : 0x00;
                break;
            }
        }
        auto value = plist::decode(input);
        if (value) {
            ++decoded;
            EXPECT_TRUE(plist::encodeBinary(*value));
        }
    }
    // The mutations must not all be rejected up front, or the parser was never exercised.
    EXPECT_GT(decoded, 0);
}

TEST(PropertyList, FindLooksIntoDictionariesOnly) {
    EXPECT_EQ(sample().find("title")->asString()->compare("Orange Color"), 0);
    EXPECT_EQ(sample().find("missing"), nullptr);
    EXPECT_EQ(PlistValue("title").find("title"), nullptr);
}
