#pragma once

#include "base/Url.h"
#include "uninstaller/UninstalledApp.h"

#include <memory>
#include <vector>

// The uninstaller's model: the history of uninstallations (oldest first), kept in the
// preferences store under "UninstalledApplications" as a binary property list, and a copy of
// the catalogue's sorted application list for the uninstall menu.
class DVUninstaller {
public:
    // Copies the catalogue and loads the stored history.
    DVUninstaller();
    static DVUninstaller& shared();

    std::vector<platform::Url> applicationsSorted;
    std::vector<std::shared_ptr<UninstalledApp>> uninstalledApps;

    void copyCatalogueApplications();
    // Replaces the history with the stored one; keeps it when nothing readable is stored.
    void loadUninstalledApps();
    // Records one uninstallation: an earlier record of the same bundle path gets the new items
    // in place, otherwise the record is appended. Then the whole history is stored.
    void addUninstalledApp(std::shared_ptr<UninstalledApp> app);
};
