#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "app/Windows.h"
#include "platform/Menu.h"

#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
#include "layout/ApplicationEntries.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/DVDialog.h"
#include "uninstaller/BundleInfo.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstaller.h"
#include "uninstaller/UninstallerWindow.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr const char* kPanelTitle = "Select Folder";
constexpr const char* kEnableNote =
    ".\n(The Open button will be enabled when you have selected the correct folder.)";

const RefusalAlert& grantRefusal() {
    static const RefusalAlert refusal{"Cleanup failed",
                                      "Please grant access for the uninstaller to work", "OK", ""};
    return refusal;
}

// Follows links, as the check whether an application is still there does.
bool fileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void showAppMissing() {
    if (DVDialog::shared().showAlert("Cancel", "Reload Apps", "App Missing",
                                     "Please refresh by clicking Reload Apps"))
        DVApplications::shared().reloadApplications();
}

// The applications' rows of the last list made, and everything they were made from: while all
// of it is the same, the next list shows the same rows, so they are kept instead of made again
// (500 applications are 500 names read and 500 rows with a submenu each, at every opening).
struct KeptApplicationRows {
    std::vector<platform::Url> applications;
    std::string foldersStamp; // never empty while rows are kept
    std::vector<std::string> excluded;
    std::string ownName;
    unsigned generation = 0;
    std::vector<std::shared_ptr<platform::MenuItem>> rows;
};

KeptApplicationRows& keptApplicationRows() {
    static KeptApplicationRows kept;
    return kept;
}

platform::MenuItem rowWithToolTip(const std::string& title, const std::string& action,
                                  const std::string& path) {
    platform::MenuItem item(title, action, "");
    item.toolTip = path;
    return item;
}

// The history's rows (the list's first row), the records as they are stored when it opens.
void addHistoryRows(DVUninstaller& uninstaller, platform::Menu& submenu) {
    submenu.itemAtIndex(0).submenu = std::make_shared<platform::Menu>(
        "Uninstallation History", [&uninstaller](platform::Menu& history) {
            uninstaller.loadUninstalledApps();
            for (const auto& record : uninstaller.uninstalledApps) {
                if (!record || !record->appName)
                    continue;
                history.addItem(
                    rowWithToolTip(DVApplications::applicationDisplayName(*record->appName),
                                   "showUninstalledApp:", record->appName->path()));
            }
        });
}

} // namespace

void AppDelegate::buildUninstallMenu() {
    platform::MenuItem top("Uninstall Applications", "", "");
    top.submenu = std::make_shared<platform::Menu>(
        "Uninstall Applications", [this](platform::Menu& submenu) { addUninstallRows(submenu); });
    mainMenu->addItem(std::move(top));
}

void AppDelegate::addUninstallRows(platform::Menu& submenu) {
    submenu.addItem(platform::MenuItem("Uninstallation History", "", ""));
    submenu.addItem(platform::MenuItem::separatorItem());
    submenu.addItem(platform::MenuItem("Reload Apps", "reloadApps:", ""));
    submenu.addItem(platform::MenuItem::separatorItem());

    uninstallerModel.copyCatalogueApplications();
    uninstallerModel.loadUninstalledApps();

    const std::string& ownName = platform::Platform::current().bundleName;
    const auto& applications = uninstallerModel.applicationsSorted;
    // The names come from the kept readings of the application folders: while the folders are
    // as they were, so are the names. An empty stamp (folders changing, or not the entry
    // format) keeps nothing.
    const std::string stamp = platform::applicationFoldersStamp(
        platform::Platform::current().locations, DVDiskUtility::shared().homeRelativePath(""));
    KeptApplicationRows& kept = keptApplicationRows();
    if (!stamp.empty() && stamp == kept.foldersStamp && applications == kept.applications &&
        systemApps == kept.excluded && ownName == kept.ownName &&
        kept.generation == menurows::keptRowsGeneration()) {
        for (const auto& row : kept.rows)
            submenu.addKeptItem(row);
        addHistoryRows(uninstallerModel, submenu);
        return;
    }
    kept = KeptApplicationRows{};
    const std::vector<std::string> names = DVApplications::applicationDisplayNames(applications);
    for (std::size_t i = 0; i < applications.size(); ++i) {
        const platform::Url& url = applications[i];
        if (std::find(systemApps.begin(), systemApps.end(), url.path()) != systemApps.end())
            continue;
        const std::string& name = names[i];
        if (!ownName.empty() && name == ownName)
            continue;
        platform::MenuItem row(name, "", "");
        row.submenu =
            std::make_shared<platform::Menu>(name, [path = url.path()](platform::Menu& actions) {
                actions.addItem(rowWithToolTip("Open", "openApp:", path));
                actions.addItem(rowWithToolTip("Uninstall", "uninstallApp:", path));
            });
        submenu.addItem(std::move(row));
        kept.rows.push_back(submenu.itemArray().back());
    }
    if (!stamp.empty()) {
        kept.applications = applications;
        kept.foldersStamp = stamp;
        kept.excluded = systemApps;
        kept.ownName = ownName;
        kept.generation = menurows::keptRowsGeneration();
    } else {
        kept.rows.clear();
    }
    addHistoryRows(uninstallerModel, submenu);
}

void AppDelegate::openApp(platform::MenuItem& sender) {
    const std::string path = sender.toolTip;
    if (path.empty())
        return;
    if (fileExists(path))
        platform::Platform::current().workspace->launchApplication(path);
    else
        showAppMissing();
}

void AppDelegate::uninstallApp(platform::MenuItem& sender) {
    const std::string path = sender.toolTip;
    if (path.empty())
        return;
    if (!fileExists(path)) {
        showAppMissing();
        return;
    }
    // Described once for the whole flow: its identifier and the name the alerts and the window
    // call it by.
    const auto application = bundleinfo::describe(path);
    if (auto identifier = application ? application->identifier : std::nullopt;
        identifier && isApplicationRunning(*identifier)) {
        const std::string name = uninstallerwindow::applicationFileName(application, path, false);
        DVDialog::shared().showAlert("", "OK", name + " is Running",
                                     "Please quit " + name + " and try again.");
        return;
    }
    const auto appURL = platform::Url::fileURLWithPath(path);
    Windows& windows = Windows::installed();
    for (auto* controller : UninstallerRegistries::shared().openUninstallWindows) {
        if (windows.uninstallerWindowAppPath(controller) == appURL) {
            windows.bringUninstallerWindowToFront(controller);
            return;
        }
    }

    DVDiskAccess access;
    access.loadBookmarks();
    const std::string home = DVDiskUtility::shared().realHomeFolder();
    if (!access.homeFolderBookmarked &&
        !access.requestHomeFolderAccess(kPanelTitle,
                                        "Click Open to select the home folder: \"" +
                                            platform::lastPathComponent(home) + "\"" + kEnableNote,
                                        grantRefusal()))
        return;
    const std::string applications = DVDiskAccess::applicationsFolderURL().lastPathComponent();
    if (!access.appFolderBookmarked &&
        !access.requestApplicationsFolderAccess(kPanelTitle,
                                                "Click Open to select the applications folder: \"" +
                                                    applications + "\"" + kEnableNote,
                                                grantRefusal()))
        return;
    const std::string systemFolder = platform::Platform::current().locations.privateVar.path;
    if (!access.privateVarFolderBookmarked &&
        !access.requestPrivateVarFolderAccess(kPanelTitle,
                                              "Click Open to select the systems folder: \"" +
                                                  systemFolder + "\"" + kEnableNote,
                                              grantRefusal()))
        return;

    windows.openUninstallerWindow(
        appURL, false, false,
        "Uninstall " + uninstallerwindow::applicationFileName(application, path, true));
}

void AppDelegate::showUninstalledApp(platform::MenuItem& sender) {
    const std::string path = sender.toolTip;
    if (path.empty())
        return;
    const auto appURL = platform::Url::fileURLWithPath(path);
    Windows& windows = Windows::installed();
    for (auto* controller : UninstallerRegistries::shared().openHistoryWindows) {
        if (windows.uninstallerWindowAppPath(controller) == appURL) {
            windows.bringUninstallerWindowToFront(controller);
            return;
        }
    }
    windows.openUninstallerWindow(appURL, true, true,
                                  uninstallerwindow::applicationFileName(path, true) +
                                      " [Uninstallation History]");
}

// Also the "Reload Apps" row of the clipboard's blacklist.
void AppDelegate::reloadApps(platform::MenuItem&) {
    DVApplications::shared().reloadApplications();
}
