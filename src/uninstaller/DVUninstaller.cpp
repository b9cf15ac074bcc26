#include "uninstaller/DVUninstaller.h"

#include "base/SharedInstance.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"
#include "uninstaller/DVApplications.h"

DVUninstaller::DVUninstaller() {
    copyCatalogueApplications();
    loadUninstalledApps();
}

DVUninstaller& DVUninstaller::shared() {
    return platform::SharedInstance<DVUninstaller>::get();
}

void DVUninstaller::copyCatalogueApplications() {
    applicationsSorted = DVApplications::shared().applicationsSorted;
}

void DVUninstaller::loadUninstalledApps() {
    auto data = settings::store().dataForKey(keys::UninstalledApplications);
    if (!data)
        return;
    auto root = platform::plist::decode(*data);
    if (!root || !root->asArray())
        return;
    std::vector<std::shared_ptr<UninstalledApp>> history;
    for (const auto& element : *root->asArray()) {
        auto app = UninstalledApp::decode(element);
        if (!app)
            return;
        history.push_back(std::move(app));
    }
    uninstalledApps = std::move(history);
}

void DVUninstaller::addUninstalledApp(std::shared_ptr<UninstalledApp> app) {
    if (!app)
        return;
    std::optional<std::string> path;
    if (app->appName)
        path = app->appName->path();
    std::shared_ptr<UninstalledApp> match;
    for (const auto& record : uninstalledApps) {
        std::optional<std::string> recordPath;
        if (record->appName)
            recordPath = record->appName->path();
        if (recordPath == path) {
            match = record;
            break;
        }
    }
    if (match) {
        // Copied first: the record handed in may be the matched record itself.
        auto items = app->appRelatedData;
        match->appRelatedData = std::move(items);
    } else {
        uninstalledApps.push_back(app);
    }

    platform::PlistArray records;
    records.reserve(uninstalledApps.size());
    for (const auto& record : uninstalledApps)
        records.push_back(record->encode());
    auto encoded = platform::plist::encodeBinary(platform::PlistValue(std::move(records)));
    // A history that cannot be encoded is not written: the stored one stays as it was.
    if (!encoded)
        return;
    settings::store().setObject(platform::PlistValue(std::move(*encoded)),
                                keys::UninstalledApplications);
}
