#include "base/SharedInstance.h"
#include "settings/PreferenceKeys.h"
#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstaller.h"

#include <gtest/gtest.h>

namespace {

using platform::Url;

std::shared_ptr<AppRelatedData> item(std::optional<Url> url, std::uint64_t size, bool selected) {
    auto data = std::make_shared<AppRelatedData>();
    data->filePath = std::move(url);
    data->fileSize = size;
    data->isSelected = selected;
    return data;
}

std::shared_ptr<UninstalledApp> record(std::optional<Url> app,
                                       std::vector<std::shared_ptr<AppRelatedData>> items) {
    auto r = std::make_shared<UninstalledApp>();
    r->appName = std::move(app);
    r->appRelatedData = std::move(items);
    return r;
}

// The stored value, decoded back to property-list form.
platform::PlistValue stored(const testing_support::TestPlatform& env) {
    auto data = env.platform->defaults->dataForKey(keys::UninstalledApplications);
    EXPECT_TRUE(data.has_value());
    return data ? platform::plist::decode(*data).value_or(platform::PlistValue())
                : platform::PlistValue();
}

TEST(History, StoredAsABinaryListOfRecordsAndReadBack) {
    testing_support::TestPlatform env;
    auto& model = DVUninstaller::shared();
    EXPECT_TRUE(model.uninstalledApps.empty());

    const Url bundle = Url::fileURLWithPath("/Applications/Paint Pro.app", true);
    model.addUninstalledApp(
        record(bundle, {item(bundle, UINT64_MAX, true),
                        item(Url::fileURLWithPath("/h/Library/x.plist"), 42, false),
                        item(std::nullopt, 0, false)}));

    auto data = env.platform->defaults->dataForKey(keys::UninstalledApplications);
    ASSERT_TRUE(data);
    ASSERT_GE(data->size(), 8u);
    EXPECT_EQ(std::string(data->begin(), data->begin() + 8), "bplist00");
    using platform::PlistArray;
    using platform::PlistDictionary;
    using platform::PlistValue;
    const PlistValue expected(PlistArray{PlistDictionary{
        {"appName", PlistDictionary{{"relative", "file:///Applications/Paint%20Pro.app/"}}},
        {"appRelatedData",
         PlistArray{PlistDictionary{
                        {"filePath",
                         PlistDictionary{{"relative", "file:///Applications/Paint%20Pro.app/"}}},
                        {"fileSize", std::uint64_t{UINT64_MAX}},
                        {"isSelected", true}},
                    PlistDictionary{
                        {"filePath", PlistDictionary{{"relative", "file:///h/Library/x.plist"}}},
                        {"fileSize", std::uint64_t{42}},
                        {"isSelected", false}},
                    PlistDictionary{{"fileSize", std::uint64_t{0}}, {"isSelected", false}}}}}});
    EXPECT_EQ(stored(env), expected);

    // A fresh model reads the same history.
    platform::resetSharedInstancesForTesting();
    auto& again = DVUninstaller::shared();
    ASSERT_EQ(again.uninstalledApps.size(), 1u);
    const auto& r = *again.uninstalledApps[0];
    EXPECT_EQ(r.appName, bundle);
    EXPECT_TRUE(r.appName->hasDirectoryPath());
    ASSERT_EQ(r.appRelatedData.size(), 3u);
    EXPECT_EQ(r.appRelatedData[0]->fileSize, UINT64_MAX);
    EXPECT_TRUE(r.appRelatedData[0]->isSelected);
    EXPECT_EQ(r.appRelatedData[1]->filePath, Url::fileURLWithPath("/h/Library/x.plist"));
    EXPECT_FALSE(r.appRelatedData[2]->filePath.has_value());
}

TEST(History, RecordsAreMatchedByPathAndReplacedInPlace) {
    testing_support::TestPlatform env;
    DVUninstaller model;
    auto first = record(Url::fromString("file:///Applications/PaintPro.app/"),
                        {item(std::nullopt, 1, true)});
    auto other = record(Url::fileURLWithPath("/Applications/Utilities/PaintPro.app", true), {});
    auto nameless = record(std::nullopt, {item(std::nullopt, 5, false)});
    model.addUninstalledApp(first);
    model.addUninstalledApp(other);
    model.addUninstalledApp(nameless);
    ASSERT_EQ(model.uninstalledApps.size(), 3u);

    // The same bundle given as a path without the trailing "/": the first record is refilled.
    auto again = record(Url::fileURLWithPath("/Applications/PaintPro.app"),
                        {item(std::nullopt, 2, false), item(std::nullopt, 3, true)});
    model.addUninstalledApp(again);
    ASSERT_EQ(model.uninstalledApps.size(), 3u);
    EXPECT_EQ(model.uninstalledApps[0], first) << "keeps its place and identity";
    ASSERT_EQ(first->appRelatedData.size(), 2u);
    EXPECT_EQ(first->appRelatedData[0]->fileSize, 2u);
    EXPECT_EQ(first->appRelatedData[1]->fileSize, 3u);

    // Two records without a bundle match each other.
    model.addUninstalledApp(record(std::nullopt, {}));
    EXPECT_EQ(model.uninstalledApps.size(), 3u);
    EXPECT_TRUE(nameless->appRelatedData.empty());

    // Handing in the very record of the history keeps its items.
    model.addUninstalledApp(first);
    EXPECT_EQ(first->appRelatedData.size(), 2u);

    DVUninstaller reloaded;
    ASSERT_EQ(reloaded.uninstalledApps.size(), 3u);
    EXPECT_EQ(reloaded.uninstalledApps[0]->appRelatedData.size(), 2u);
    EXPECT_EQ(reloaded.uninstalledApps[1]->appName->path(), "/Applications/Utilities/PaintPro.app");
    EXPECT_FALSE(reloaded.uninstalledApps[2]->appName.has_value());
}

TEST(History, UnreadableStoredValuesLeaveTheHistoryAsItWas) {
    using platform::PlistArray;
    using platform::PlistDictionary;
    using platform::PlistValue;
    auto binary = [](const PlistValue& v) {
        return PlistValue(*platform::plist::encodeBinary(v));
    };
    const PlistDictionary goodItem{{"fileSize", std::uint64_t{1}}, {"isSelected", true}};
    struct Case {
        const char* what;
        PlistValue value;
    };
    const Case cases[] = {
        {"a string instead of data", PlistValue("not data")},
        {"data that is no property list", PlistValue(platform::Bytes{1, 2, 3})},
        {"not an array", binary(PlistDictionary{})},
        {"a record without items", binary(PlistArray{PlistDictionary{}})},
        {"an item without a size",
         binary(PlistArray{PlistDictionary{
             {"appRelatedData", PlistArray{PlistDictionary{{"isSelected", true}}}}}})},
        {"a size that is text",
         binary(PlistArray{PlistDictionary{
             {"appRelatedData",
              PlistArray{PlistDictionary{{"fileSize", "1"}, {"isSelected", true}}}}}})},
        {"a URL that is not a file URL",
         binary(PlistArray{PlistDictionary{{"appName", PlistDictionary{{"relative", "http://x/"}}},
                                           {"appRelatedData", PlistArray{goodItem}}}})},
    };
    for (const auto& c : cases) {
        testing_support::TestPlatform env;
        env.platform->defaults->setObject(c.value, keys::UninstalledApplications);
        DVUninstaller model;
        EXPECT_TRUE(model.uninstalledApps.empty()) << c.what;
        auto kept = record(Url::fileURLWithPath("/Applications/A.app", true), {});
        model.uninstalledApps.push_back(kept);
        model.loadUninstalledApps();
        ASSERT_EQ(model.uninstalledApps.size(), 1u) << c.what;
        EXPECT_EQ(model.uninstalledApps[0], kept) << c.what;
        // The next uninstallation writes the history over the unreadable value.
        model.addUninstalledApp(record(Url::fileURLWithPath("/Applications/B.app", true), {}));
        DVUninstaller reread;
        EXPECT_EQ(reread.uninstalledApps.size(), 2u) << c.what;
    }

    // A record missing its bundle decodes fine.
    testing_support::TestPlatform env;
    env.platform->defaults->setObject(
        binary(PlistArray{PlistDictionary{{"appRelatedData", PlistArray{goodItem}}}}),
        keys::UninstalledApplications);
    DVUninstaller model;
    ASSERT_EQ(model.uninstalledApps.size(), 1u);
    EXPECT_FALSE(model.uninstalledApps[0]->appName.has_value());
}

TEST(History, TheModelCopiesTheCatalogue) {
    testing_support::TestPlatform env;
    env.dir.makeDir("Applications/B.app");
    env.dir.makeDir("Applications/a.app");
    auto& model = DVUninstaller::shared();
    ASSERT_EQ(model.applicationsSorted.size(), 2u);
    EXPECT_EQ(model.applicationsSorted[0].lastPathComponent(), "a.app");
    env.dir.makeDir("Applications/C.app");
    DVApplications::shared().reloadApplications();
    EXPECT_EQ(model.applicationsSorted.size(), 2u);
    model.copyCatalogueApplications();
    EXPECT_EQ(model.applicationsSorted, DVApplications::shared().applicationsSorted);
}

} // namespace
