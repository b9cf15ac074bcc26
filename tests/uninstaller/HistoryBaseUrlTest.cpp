#include "support/FileTestHelpers.h"
#include "support/TestPlatform.h"
#include "settings/PreferenceKeys.h"
#include "uninstaller/DVUninstaller.h"

#include <gtest/gtest.h>

namespace {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

PlistValue url(const char* relative) {
    return PlistDictionary{{"relative", relative}};
}
PlistValue url(const char* relative, PlistValue base) {
    return PlistDictionary{{"relative", relative}, {"base", std::move(base)}};
}

struct BaseCase {
    const char* what;
    PlistValue stored;
    std::optional<std::string> path; // absent: the record is unreadable
};

// A URL stored relative to a base is read, resolved the standard way; one that still cannot
// name a file is refused as before.
TEST(HistoryBaseUrl, RelativeUrlsWithABaseAreRead) {
    const BaseCase cases[] = {
        {"plain", url("file:///Applications/Paint%20Pro.app/"), "/Applications/Paint Pro.app"},
        {"name in a base folder", url("Paint%20Pro.app/", url("file:///Applications/")),
         "/Applications/Paint Pro.app"},
        {"sibling of a base file", url("b.plist", url("file:///h/Library/a.plist")),
         "/h/Library/b.plist"},
        {"dot segments", url("../Utilities/./X.app/", url("file:///Applications/Games/")),
         "/Applications/Utilities/X.app"},
        {"above the root stays at the root", url("../../../x", url("file:///a/")), "/x"},
        {"absolute path", url("/opt/Y.app", url("file:///Applications/")), "/opt/Y.app"},
        {"a base of a base", url("Z.app", url("Sub/", url("file:///Applications/"))),
         "/Applications/Sub/Z.app"},
        {"own scheme ignores the base", url("file:///k/L.app", url("file:///Applications/")),
         "/k/L.app"},
        {"base that is not a URL", url("x", PlistValue("file:///Applications/")), std::nullopt},
        {"relative base", url("x", url("Applications/")), std::nullopt},
        {"web base", url("x", url("http://host/")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestPlatform env;
        PlistValue record(PlistDictionary{{"appName", c.stored}, {"appRelatedData", PlistArray{}}});
        env.platform->defaults->setObject(
            PlistValue(*platform::plist::encodeBinary(PlistValue(PlistArray{record}))),
            keys::UninstalledApplications);
        DVUninstaller model;
        if (!c.path) {
            EXPECT_TRUE(model.uninstalledApps.empty());
            continue;
        }
        ASSERT_EQ(model.uninstalledApps.size(), 1u);
        ASSERT_TRUE(model.uninstalledApps[0]->appName);
        EXPECT_EQ(model.uninstalledApps[0]->appName->path(), *c.path);
    }
}

} // namespace
