#include "app/AppDelegate.h"
#include "app/Windows.h"
#include "platform/Menu.h"

#include "cleanup/DVDiskAccess.h"
#include "cleanup/DVDiskUtility.h"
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

platform::MenuItem rowWithToolTip(const std::string& title, const std::string& action,
                                  const std::string& path) {
    platform::MenuItem item(title, action, "");
    item.toolTip = path;
    return item;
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
    }

    // The records as they are stored when the history opens.
    submenu.itemAtIndex(0).submenu =
        std::make_shared<platform::Menu>("Uninstallation History", [this](platform::Menu& history) {
            uninstallerModel.loadUninstalledApps();
            for (const auto& record : uninstallerModel.uninstalledApps) {
                if (!record || !record->appName)
                    continue;
                history.addItem(
                    rowWithToolTip(DVApplications::applicationDisplayName(*record->appName),
                                   "showUninstalledApp:", record->appName->path()));
            }
        });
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
