#include "ClipboardFixture.h"
#include "platform/testing/ManualTimers.h"

#include <gtest/gtest.h>

namespace {

using clipboard_tests::ClipboardFixture;
using History = std::vector<std::string>;

std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back("text " + std::to_string(i));
    return out;
}

History newestFirst(std::vector<std::string> texts) {
    return History(texts.rbegin(), texts.rend());
}

struct RecordingCase {
    const char* name;
    bool enabled;
    std::vector<std::string> copies;
    History expected;
};

TEST(ClipboardHistory, RecordsWhatTheModelKeepsAndTheStoreFileHoldsTheSame) {
    const std::vector<RecordingCase> cases = {
        {"a repeat of the newest entry is kept once", true, {"A", "A"}, {"A"}},
        {"an older identical entry stays and the copy is added again",
         true,
         {"A", "B", "A"},
         {"A", "B", "A"}},
        {"empty text is never recorded", true, {"", "B", ""}, {"B"}},
        {"nothing is recorded while recording is off", false, {"A", "B"}, {}},
        {"the 21st distinct text drops the oldest", true, numbered(1, 21),
         newestFirst(numbered(2, 21))},
        {"texts differing only in white space are different",
         true,
         {"A", "A ", "A"},
         {"A", "A ", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        DVClipboard model;
        model.isClipboardEnabled = c.enabled;
        for (const auto& text : c.copies)
            model.addClipboardItem(text);
        EXPECT_EQ(model.clipboardData, c.expected);
        if (c.expected.empty())
            EXPECT_FALSE(f.stored(keys::ClipboardContent)) << "a copy that was not recorded "
                                                              "reached the store file";
        else
            EXPECT_EQ(f.storedHistory(), c.expected);
    }
}

// Whatever is copied, the history stays storable: a text beyond the longest kept is not
// recorded, and many long texts push out the oldest, so every later copy still reaches the store.
TEST(ClipboardHistory, LongCopiesNeverStopLaterOnesFromReachingTheStoreFile) {
    ClipboardFixture f;
    DVClipboard model;
    model.isClipboardEnabled = true;
    const std::string longest(DVClipboard::maxEntryBytes, 'x');
    const std::string tooLong(DVClipboard::maxEntryBytes + 1, 'y');

    model.addClipboardItem("before");
    model.addClipboardItem(tooLong);
    EXPECT_EQ(model.clipboardData, History{"before"}) << "a text beyond the cap was kept";
    for (int i = 0; i < 20; ++i)
        model.addClipboardItem(std::to_string(i) + longest.substr(1));
    model.addClipboardItem("after");
    ASSERT_FALSE(model.clipboardData.empty());
    EXPECT_EQ(model.clipboardData.front(), "after");
    std::size_t bytes = 0;
    for (const auto& text : model.clipboardData)
        bytes += text.size();
    EXPECT_LE(bytes, DVClipboard::maxHistoryBytes);
    EXPECT_EQ(model.clipboardData.size(), DVClipboard::maxHistoryBytes / longest.size());
    const auto stored = f.storedHistory();
    ASSERT_TRUE(stored) << "the history no longer fits the store file";
    EXPECT_EQ(*stored, model.clipboardData);

    // A stored history beyond the caps (written by hand or by an older build) loads within them.
    std::vector<std::string> oversized{"small", tooLong};
    for (int i = 0; i < 9; ++i)
        oversized.push_back(longest);
    platform::PlistArray array;
    for (const auto& text : oversized)
        array.emplace_back(text);
    f.storeRaw(keys::ClipboardContent, platform::PlistValue(std::move(array)));
    model.loadClipboard();
    ASSERT_EQ(model.clipboardData.size(), DVClipboard::maxHistoryBytes / longest.size());
    EXPECT_EQ(model.clipboardData.front(), "small");
}

TEST(ClipboardHistory, LoadsTheStoredStateAndAtMostTwentyEntries) {
    struct Case {
        const char* name;
        std::optional<platform::PlistValue> stored;
        History expected;
    };
    platform::PlistArray mixed{platform::PlistValue("a"), platform::PlistValue(std::uint64_t(7))};
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, {}},
        {"25 stored entries load as the first 20", DVClipboard::encodeHistory(numbered(1, 25)),
         numbered(1, 20)},
        {"three entries", DVClipboard::encodeHistory({"x", "y", "z"}), {"x", "y", "z"}},
        {"a dictionary is no history", platform::PlistValue(platform::PlistDictionary{}), {}},
        {"an entry that is not a string spoils the whole list", platform::PlistValue(mixed), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        f.t.platform->defaults->setBool(true, keys::ClipboardEnabled);
        if (c.stored)
            f.storeRaw(keys::ClipboardContent, *c.stored);
        f.t.relaunch();
        DVClipboard model;
        EXPECT_TRUE(model.isClipboardEnabled);
        EXPECT_EQ(model.clipboardData, c.expected);
    }
}

TEST(ClipboardHistory, UndecodableDataIsAnEmptyHistoryUntilTheNextRecordOverwritesIt) {
    ClipboardFixture f;
    f.t.platform->defaults->setBool(true, keys::ClipboardEnabled);
    f.t.platform->defaults->setObject(
        platform::PlistValue(platform::Bytes{'b', 'p', 'l', 'i', 0xff}), keys::ClipboardContent);
    f.t.relaunch();
    DVClipboard model;
    EXPECT_TRUE(model.clipboardData.empty());
    model.addClipboardItem("fresh");
    EXPECT_EQ(f.storedHistory(), History{"fresh"});
}

TEST(ClipboardHistory, ClearingEmptiesTheStoreFileAtOnceAndLeavesTheRecordingFlag) {
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "the store writes lazily" : "the store writes at every set");
        ClipboardFixture f;
        auto queue = std::make_shared<platform::testing::ManualMainQueue>();
        if (lazy)
            f.t.platform->defaults->writeLazily(queue, 5.0);
        DVClipboard model;
        model.isClipboardEnabled = true;
        model.addClipboardItem("one");
        queue->runPending();
        model.addClipboardItem("two");
        if (lazy)
            ASSERT_EQ(f.storedHistory(), History{"one"}) << "the second copy is still to come";
        else
            ASSERT_EQ(f.storedHistory(), (History{"two", "one"}));
        model.clearClipboardData();
        EXPECT_TRUE(model.clipboardData.empty());
        EXPECT_EQ(f.storedHistory(), History{}) << "the history is still on disk";
        EXPECT_TRUE(model.isClipboardEnabled);
        f.t.relaunch();
        EXPECT_TRUE(DVClipboard().clipboardData.empty());
    }
}

TEST(ClipboardHistory, KeepsTextThatIsNotPlainAscii) {
    ClipboardFixture f;
    DVClipboard model;
    model.isClipboardEnabled = true;
    const std::string text = "Grüße \xF0\x9F\x98\x80 line\nnext\ttab";
    model.addClipboardItem(text);
    f.t.relaunch();
    EXPECT_EQ(DVClipboard().clipboardData, History{text});
}

} // namespace
