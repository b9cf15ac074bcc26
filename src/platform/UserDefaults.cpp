#include "platform/UserDefaults.h"

#include "base/DirectoryListing.h"
#include "platform/Timers.h"
#include "platform/UserDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kFileName = "com.drevalo.Tolvane.plist";
// A temporary file this old is left over from a writer that died; younger ones may be in use.
constexpr std::time_t kStaleTemporaryAge = 60;

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string homeFolder(const UserDatabase& users) {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    auto record = users.homeDirectoryOfCurrentUser();
    return record && isAbsolute(record->c_str()) ? *record : std::string();
}

// Creates folder and any missing parents; folders made here are private to the user.
bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

std::string temporaryPrefix(const std::string& path) {
    return nameOf(path) + ".tmp-";
}

// Removes temporary files that a killed writer left behind next to the store.
void removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = temporaryPrefix(path);
    // The store's folder may itself be reached through a link (a linked ~/.config).
    auto listing = DirectoryListing::open(folder, DirectoryListing::Links::Follow);
    const std::time_t now = std::time(nullptr);
    while (auto entry = listing.next()) {
        const std::string& name = entry->name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        if (fstatat(listing.descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || now - st.st_mtime < kStaleTemporaryAge)
            continue;
        unlinkat(listing.descriptor(), name.c_str(), 0);
    }
}

// Moves an unreadable store out of the way under a name that does not exist yet.
void keepAside(const std::string& path) {
    const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string target = base;
    for (int i = 1; i < 1000; ++i) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 && errno == ENOENT)
            break;
        target = base + "-" + std::to_string(i);
    }
    if (std::rename(path.c_str(), target.c_str()) == 0)
        syncFolder(folderOf(path));
}

} // namespace

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() {
    // Nobody is left to be told of a failure, and nothing more is queued: the event loop may
    // be gone already.
    observer_ = nullptr;
    queue_.reset();
    if (pending_)
        write();
}

void UserDefaults::writeLazily(std::shared_ptr<MainQueue> queue, double quietSeconds) {
    synchronize();
    queue_ = std::move(queue);
    quietSeconds_ = quietSeconds;
}

bool UserDefaults::synchronize() {
    if (pending_)
        write();
    return lastWriteSucceeded_;
}

void UserDefaults::gatherLonger(std::set<std::string> keys, double seconds) {
    gathered_ = std::move(keys);
    gatherSeconds_ = seconds;
}

void UserDefaults::changed(const std::string& key) {
    pending_ = true;
    const bool gathered = gathered_.count(key) != 0;
    pendingPromptly_ = pendingPromptly_ || !gathered;
    if (!queue_) {
        write();
        return;
    }
    if (gathered && gathering_)
        return; // the end of the gathering time writes it, or an earlier write takes it along
    if (quiet_)
        return; // the end of the quiet time writes it
    quiet_ = true;
    std::weak_ptr<int> alive = alive_;
    queue_->async([this, alive] {
        if (alive.lock() && pending_)
            write();
    });
    queue_->asyncAfter(quietSeconds_, [this, alive] {
        if (alive.lock())
            endQuietTime();
    });
}

void UserDefaults::endQuietTime() {
    // Sets of gathered keys alone wait for the end of their own time.
    if (!pending_ || (!pendingPromptly_ && gathering_)) {
        quiet_ = false;
        return;
    }
    write();
    std::weak_ptr<int> alive = alive_;
    queue_->asyncAfter(quietSeconds_, [this, alive] {
        if (alive.lock())
            endQuietTime();
    });
}

bool UserDefaults::fileIsLastWritten() const {
    struct stat st {};
    if (!writtenStamp_ || stat(filePath_.c_str(), &st) != 0)
        return false;
    return *writtenStamp_ ==
           FileStamp{st.st_ino, st.st_dev, st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::string UserDefaults::defaultFilePath(const UserDatabase& users) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(config))
        return std::string(config) + "/" + kFileName;
    std::string home = homeFolder(users);
    if (home.empty())
        return {};
    if (home.back() == '/')
        home.pop_back();
    return home + "/.config/" + kFileName;
}

void UserDefaults::load() {
    values_.clear();
    if (filePath_.empty())
        return;
    removeStaleTemporaries(filePath_);
    struct stat st {};
    if (stat(filePath_.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            keepAside(filePath_);
        return;
    }
    std::optional<PlistValue> root =
        S_ISREG(st.st_mode) ? plist::readFile(filePath_) : std::nullopt;
    if (root && root->asDictionary()) {
        values_ = *root->asDictionary();
        return;
    }
    keepAside(filePath_);
}

void UserDefaults::endGatheringTime(unsigned round) {
    if (round != gatherRound_)
        return; // a later write started a new gathering time
    gathering_ = false;
    // While the quiet time runs, its end writes what is pending.
    if (pending_ && !quiet_)
        write();
}

void UserDefaults::write() {
    pending_ = false;
    pendingPromptly_ = false;
    if (queue_ && !gathered_.empty()) {
        gathering_ = true;
        const unsigned round = ++gatherRound_;
        std::weak_ptr<int> alive = alive_;
        queue_->asyncAfter(gatherSeconds_, [this, alive, round] {
            if (alive.lock())
                endGatheringTime(round);
        });
    }
    int error = 0;
    lastWriteSucceeded_ = writeFile(error);
    if (lastWriteSucceeded_) {
        reportedCauses_.clear();
        return;
    }
    if (filePath_.empty() || !reportedCauses_.insert(error).second || !observer_)
        return;
    observer_(SaveFailure{error,
                          error ? std::string(std::strerror(error))
                                : std::string("The settings are too large to be stored."),
                          filePath_});
}

bool UserDefaults::writeFile(int& error) {
    error = 0;
    if (filePath_.empty())
        return false;
    std::optional<Bytes> bytes = plist::encodeBinary(PlistValue(values_));
    if (!bytes)
        return false;
    if (lastWriteSucceeded_ && written_ == bytes && fileIsLastWritten())
        return true;
    const std::string folder = folderOf(filePath_);
    errno = 0;
    if (!makeFolders(folder)) {
        error = errno ? errno : ENOTDIR;
        return false;
    }
    std::string temporary = folder + "/" + temporaryPrefix(filePath_) + "XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = writeAll(fd, *bytes) && fsync(fd) == 0;
    if (!ok)
        error = errno;
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), filePath_.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    struct stat st {};
    written_.reset();
    writtenStamp_.reset();
    if (stat(filePath_.c_str(), &st) == 0) {
        written_ = std::move(bytes);
        writtenStamp_ =
            FileStamp{st.st_ino, st.st_dev, st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    return true;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    const bool* value = it->second.asBool();
    return value && *value;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.asString())
        return std::nullopt;
    return *it->second.asString();
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.asData())
        return std::nullopt;
    return *it->second.asData();
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.asDate())
        return std::nullopt;
    return *it->second.asDate();
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void UserDefaults::setBool(bool value, const std::string& key) {
    values_.insert_or_assign(key, PlistValue(value));
    changed(key);
}

void UserDefaults::setObject(const PlistValue& value, const std::string& key) {
    values_.insert_or_assign(key, value);
    changed(key);
}

} // namespace platform
