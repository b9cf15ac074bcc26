#include "base/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sequence at the start of each text, at its edges: the shortest and longest forms of each
// length, overlong forms, surrogates, values beyond U+10FFFF and cut-off sequences.
TEST(UnicodeText, Utf8SequenceLengthAcceptsOnlyWellFormedSequences) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {std::string(1, '\0'), 1},
        {"a", 1},
        {"\x7F", 1},
        {"\x80", 0},             // a continuation byte alone
        {"\xC0\x80", 0},         // overlong NUL
        {"\xC1\xBF", 0},         // overlong
        {"\xC2\x80", 2},         // U+0080
        {"\xDF\xBF", 2},         // U+07FF
        {"\xC2", 0},             // cut off
        {"\xC2\x41", 0},         // not a continuation
        {"\xE0\x9F\xBF", 0},     // overlong
        {"\xE0\xA0\x80", 3},     // U+0800
        {"\xED\x9F\xBF", 3},     // U+D7FF
        {"\xED\xA0\x80", 0},     // a surrogate
        {"\xEF\xBF\xBF", 3},     // U+FFFF
        {"\xE2\x82", 0},         // cut off
        {"\xE2\x82\x41", 0},     // third byte not a continuation
        {"\xF0\x8F\xBF\xBF", 0}, // overlong
        {"\xF0\x90\x80\x80", 4}, // U+10000
        {"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
        {"\xF4\x90\x80\x80", 0}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0}, // impossible lead
        {"\xFF", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::utf8SequenceLength(c.text, 0), c.length)
            << testing::PrintToString(c.text);
        EXPECT_EQ(platform::isWellFormedUtf8(c.text), c.length == c.text.size())
            << testing::PrintToString(c.text);
    }
}

TEST(UnicodeText, WellFormedUtf8LooksAtEverySequence) {
    EXPECT_TRUE(platform::isWellFormedUtf8(""));
    EXPECT_TRUE(platform::isWellFormedUtf8("caf\xC3\xA9 \xF0\x9F\x8E\x89 ok"));
    EXPECT_FALSE(platform::isWellFormedUtf8("caf\xC3\xA9 \xF0\x9F\x8E ok"));
    EXPECT_FALSE(platform::isWellFormedUtf8("fine until the end\xC3"));
    // A sequence is read where it starts, not from the start of the text.
    EXPECT_EQ(platform::utf8SequenceLength("ab\xE2\x82\xAC", 2), 3u);
}

} // namespace
