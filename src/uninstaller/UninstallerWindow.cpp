#include "uninstaller/UninstallerWindow.h"

#include "cleanup/DVDiskUtility.h"
#include "platform/FolderGrants.h"
#include "platform/Platform.h"
#include "platform/Trash.h"
#include "ui/ByteCount.h"
#include "uninstaller/DVApplications.h"
#include "uninstaller/DVUninstaller.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

UninstallerRegistries& UninstallerRegistries::shared() {
    static UninstallerRegistries registries;
    return registries;
}

std::vector<platform::Url> UninstallerRegistries::scanningAppURLs() const {
    std::lock_guard guard(lock_);
    return scanning_;
}

void UninstallerRegistries::appendScanningAppURL(const platform::Url& url) {
    std::lock_guard guard(lock_);
    scanning_.push_back(url);
}

void UninstallerRegistries::removeScanningAppURLAt(std::size_t index) {
    std::lock_guard guard(lock_);
    if (index < scanning_.size())
        scanning_.erase(scanning_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool UninstallerRegistries::scanningAppURLsContain(const platform::Url& url) const {
    std::lock_guard guard(lock_);
    return std::find(scanning_.begin(), scanning_.end(), url) != scanning_.end();
}

namespace uninstallerwindow {

namespace {

bool existsAtPath(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string standardised(const std::string& path) {
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string resolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return {};
    return buffer;
}

// The home itself, the root, or a folder on the way down to the home.
bool isHomeOrAbove(const std::string& path, const std::string& home) {
    if (path.empty() || home.empty())
        return false;
    if (path == "/" || path == home)
        return true;
    return home.size() > path.size() && home.compare(0, path.size(), path) == 0 &&
           home[path.size()] == '/';
}

struct BackgroundWork {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
};

// Never destroyed: detached workers may still finish while the process ends.
BackgroundWork& backgroundWork() {
    static auto* work = new BackgroundWork;
    return *work;
}

} // namespace

std::string selectionSummary(const UninstalledApp& app) {
    long count = 0;
    std::uint64_t total = 0;
    for (const auto& item : app.appRelatedData) {
        if (item && item->isSelected) {
            ++count;
            total += item->fileSize;
        }
    }
    const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX));
    return std::to_string(count) + (count == 1 ? " file selected (" : " files selected (") +
           formatByteCount(bytes) + ")";
}

std::string folderText(const std::string& path) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            pieces.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (!pieces.empty())
        pieces.pop_back();
    std::string text;
    for (const auto& piece : pieces) {
        if (!text.empty())
            text.push_back('/');
        text += piece;
    }
    return text;
}

std::string applicationFileName(const std::optional<platform::ApplicationDescription>& application,
                                const std::string& bundlePath, bool withExtension) {
    if (application && application->titleName && !application->titleName->empty())
        return *application->titleName;
    const auto url = platform::Url::fileURLWithPath(bundlePath);
    if (withExtension)
        return url.lastPathComponent();
    return platform::lastPathComponent(url.deletingPathExtension());
}

std::string applicationFileName(const std::string& bundlePath, bool withExtension) {
    return applicationFileName(
        platform::describeApplication(platform::Platform::current().locations, bundlePath,
                                      DVDiskUtility::shared().homeRelativePath("")),
        bundlePath, withExtension);
}

bool isMovableItem(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    // Without a known home nothing can be told safe.
    const std::string home = DVDiskUtility::shared().realHomeFolder();
    if (home.empty() || home.front() != '/')
        return false;
    const std::string lexical = standardised(path);
    const std::string homeText = standardised(home);
    if (isHomeOrAbove(lexical, homeText))
        return false;
    const std::string resolvedHome = resolvedPath(homeText);
    const std::string resolved = resolvedPath(lexical);
    if (!resolved.empty() &&
        (isHomeOrAbove(resolved, homeText) || isHomeOrAbove(resolved, resolvedHome)))
        return false;
    return platform::Platform::current().folderGrants->allows(lexical);
}

std::optional<std::vector<std::shared_ptr<AppRelatedData>>>
measureFoundItems(const std::vector<platform::Url>& found, const std::function<bool()>& keepGoing) {
    auto& disk = DVDiskUtility::shared();
    std::vector<std::shared_ptr<AppRelatedData>> items;
    items.reserve(found.size());
    for (const auto& url : found) {
        if (!keepGoing())
            return std::nullopt;
        const std::string& path = url.path();
        auto item = std::make_shared<AppRelatedData>();
        item->filePath = url;
        item->fileSize =
            disk.isDirectory(path)
                ? static_cast<std::uint64_t>(std::max<std::int64_t>(disk.directorySize(path), 0))
                : disk.sizeOfItem(path);
        item->isSelected = isMovableItem(path);
        items.push_back(std::move(item));
    }
    return items;
}

DeleteOutcome deleteSelectedItems(const std::shared_ptr<UninstalledApp>& app,
                                  DVUninstaller& uninstaller) {
    auto& trash = *platform::Platform::current().trash;
    for (const auto& item : app->appRelatedData)
        if (item && item->isSelected && item->filePath && isMovableItem(item->filePath->path()))
            trash.trashItem(item->filePath->path());

    uninstaller.addUninstalledApp(app);

    int deleted = 0, remaining = 0;
    auto& catalogue = DVApplications::shared().applicationsSorted;
    for (const auto& item : app->appRelatedData) {
        if (!item || !item->isSelected || !item->filePath)
            continue;
        const platform::Url& url = *item->filePath;
        if (existsAtPath(url.path())) {
            ++remaining;
            continue;
        }
        ++deleted;
        if (url.pathExtension() == "app" || (app->appName && *app->appName == url))
            std::erase(catalogue, url);
    }
    if (deleted > 0 && remaining == 0)
        return DeleteOutcome::Successful;
    if (deleted > 0)
        return DeleteOutcome::Warning;
    return DeleteOutcome::Unsuccessful;
}

void runInBackground(std::function<void()> work) {
    auto& state = backgroundWork();
    {
        std::lock_guard guard(state.lock);
        ++state.running;
    }
    std::thread([work = std::move(work)]() mutable {
        work();
        // What the work held goes before anyone is told it has finished.
        work = nullptr;
        auto& state = backgroundWork();
        std::lock_guard guard(state.lock);
        --state.running;
        state.idle.notify_all();
    }).detach();
}

void waitForBackgroundWork() {
    auto& state = backgroundWork();
    std::unique_lock guard(state.lock);
    state.idle.wait(guard, [&] { return state.running == 0; });
}

} // namespace uninstallerwindow
