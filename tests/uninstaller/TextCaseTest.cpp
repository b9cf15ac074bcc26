#include "base/TextCase.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCase, FullUnicodeLowerCaseInTheRootLocale) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"PaintPro.PLIST", "paintpro.plist"},
        {"", ""},
        {"ÄÖÜ Straße", "äöü straße"},
        {"\u0130", "i\u0307"}, // İ: i followed by a combining dot above
        {"\u1E9E", "\u00DF"},  // ẞ: ß
        {"ΑΒΓ", "αβγ"},
        {"\xFF"
         "ABC",
         "\xFF"
         "abc"},                              // a stray byte is kept, the rest lowered
        {"Ä\xC3", "ä\xC3"},                   // a cut sequence
        {"A\xED\xA0\x80Z", "a\xED\xA0\x80z"}, // an encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::lowercased(c.in), c.out) << c.in;
}

} // namespace
