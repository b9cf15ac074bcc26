#pragma once

#include "base/Url.h"
#include "layout/ApplicationDescription.h"
#include "uninstaller/UninstalledApp.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DVUninstaller;
class DVUninstallerViewController;

// The open uninstaller windows. The lists change on the main thread only; the list of
// applications being searched is also read by the search workers, under the lock.
class UninstallerRegistries {
public:
    static UninstallerRegistries& shared();

    // Windows for new uninstallations, and the history windows, in opening order.
    std::vector<DVUninstallerViewController*> openUninstallWindows;
    std::vector<DVUninstallerViewController*> openHistoryWindows;

    // The appPath of each entry of openUninstallWindows, at the same index.
    std::vector<platform::Url> scanningAppURLs() const;
    void appendScanningAppURL(const platform::Url& url);
    void removeScanningAppURLAt(std::size_t index);
    // Whether an entry has this URL's path; safe from any thread.
    bool scanningAppURLsContain(const platform::Url& url) const;

    bool hasOpenWindows() const {
        return !openUninstallWindows.empty() || !openHistoryWindows.empty();
    }

private:
    mutable std::mutex lock_;
    std::vector<platform::Url> scanning_;
};

// ---- What the window does, apart from showing it
namespace uninstallerwindow {

// "3 files selected (1.2 MB)"; "1 file selected (12 KB)"; "0 files selected (Zero KB)".
std::string selectionSummary(const UninstalledApp& app);
// The folder holding the file, without a leading "/": "home/ann/.config" for
// "/home/ann/.config/paint"; empty for a file right below the root.
std::string folderText(const std::string& path);
// The application's name in window titles and alerts: the name it is called by where its file
// name will not do (an entry's Name), else the file name with or without its extension.
std::string applicationFileName(const std::string& bundlePath, bool withExtension);
// The same for an application already described.
std::string applicationFileName(const std::optional<platform::ApplicationDescription>& application,
                                const std::string& bundlePath, bool withExtension);

// Whether a found item may be offered ticked and moved: inside the granted roots, and neither
// the home folder, a folder above it, nor (through a link) one of those.
bool isMovableItem(const std::string& path);

// Measures each found item in order while keepGoing() holds (asked before each item); absent
// when it stopped. Items that may not be moved start unticked.
std::optional<std::vector<std::shared_ptr<AppRelatedData>>>
measureFoundItems(const std::vector<platform::Url>& found, const std::function<bool()>& keepGoing);

enum class DeleteOutcome { Successful, Warning, Unsuccessful };
// Moves the selected items to the Trash, records the uninstallation in the history (before the
// outcome is known: the history view tells what is left by looking at the disk), and counts what
// is gone. A deleted application bundle leaves the catalogue.
DeleteOutcome deleteSelectedItems(const std::shared_ptr<UninstalledApp>& app,
                                  DVUninstaller& uninstaller);

// Runs the work on a worker thread of its own.
void runInBackground(std::function<void()> work);
// Waits until every work handed to runInBackground has returned (for tests and shutdown).
void waitForBackgroundWork();

} // namespace uninstallerwindow
