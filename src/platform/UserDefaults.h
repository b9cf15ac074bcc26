#pragma once

#include "formats/PropertyList.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform {

class MainQueue;
class UserDatabase;

// The preferences store: a flat map from keys to property-list values, kept in one binary
// property-list file. A write replaces the whole file atomically (temporary file in the same
// folder, flush, rename), so a crash leaves the old or the new file; a write that would leave
// the file's bytes as they are is not made. A file that does not parse is renamed aside
// ("<file>.corrupt-<time>") and the store starts empty. No key is ever removed.
//
// Every set writes at once, unless writes were made lazy with writeLazily(): then a set is seen
// by every read at once and reaches the file on the next turn of the event loop, together with
// the other sets of that turn; sets made within `quietSeconds` after a write are gathered into
// one write at the end of that time. Keys that change all the time (the clipboard history) can be
// gathered for longer with gatherLonger(): a set of such a key alone reaches the file at the end
// of their time, counted from the last write, unless another set is written before. A store
// that writes at once writes every set at once. synchronize() writes what is pending now, and
// destruction does too.
class UserDefaults {
public:
    // Why a write did not reach the disk: the system's reason, or that the settings grew past
    // what a stored file may hold.
    struct SaveFailure {
        int cause = 0; // the error number, or 0 when the settings could not be encoded
        std::string reason;
        std::string path;
    };
    // Told once per cause, at the first failure of that cause since the last good write.
    using SaveFailureObserver = std::function<void(const SaveFailure&)>;

    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    // "$XDG_CONFIG_HOME/com.drevalo.Tolvane.plist", falling back to "$HOME/.config" and then to
    // the user database's home folder; empty when neither names an absolute folder.
    static std::string defaultFilePath(const UserDatabase& users);

    // Typed reads: a missing key or a value of another type reads as false / absent.
    bool boolForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Bytes> dataForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<PlistValue> objectForKey(const std::string& key) const;

    void setBool(bool value, const std::string& key);
    // Strings, data and dates.
    void setObject(const PlistValue& value, const std::string& key);

    // Writes from now on go through the queue (see above).
    void writeLazily(std::shared_ptr<MainQueue> queue, double quietSeconds);
    // Lazy sets of these keys alone wait up to `seconds` after the last write (see above).
    void gatherLonger(std::set<std::string> keys, double seconds);
    // Writes the sets not yet in the file; false when that write failed.
    bool synchronize();
    // Sets made that the file does not hold yet.
    bool hasPendingWrites() const { return pending_; }

    const std::string& filePath() const { return filePath_; }
    // False when the last write could not reach the disk (the value is still kept in memory).
    bool lastWriteSucceeded() const { return lastWriteSucceeded_; }
    void setSaveFailureObserver(SaveFailureObserver observer) { observer_ = std::move(observer); }

private:
    void load();
    // A set was made: written now, or later when writes are lazy.
    void changed(const std::string& key);
    void endQuietTime();
    void endGatheringTime(unsigned round);
    void write();
    bool writeFile(int& error);
    // The file is still the one this store wrote last.
    bool fileIsLastWritten() const;

    std::string filePath_;
    PlistDictionary values_;
    bool lastWriteSucceeded_ = true;
    SaveFailureObserver observer_;
    std::set<int> reportedCauses_;

    std::shared_ptr<MainQueue> queue_;
    double quietSeconds_ = 0;
    bool pending_ = false;
    // A set of a key that is not gathered longer waits to be written.
    bool pendingPromptly_ = false;
    // A write was made or is on its way, and the quiet time after it has not ended.
    bool quiet_ = false;
    std::set<std::string> gathered_;
    double gatherSeconds_ = 0;
    // The gathering time after the last write has not ended; `gatherRound_` counts the writes
    // that started one, so that the end of an earlier one does nothing.
    bool gathering_ = false;
    unsigned gatherRound_ = 0;
    // The bytes of the last good write and the file they went into (inode, size, change time).
    std::optional<Bytes> written_;
    struct FileStamp {
        unsigned long long inode = 0, device = 0;
        long long size = 0, seconds = 0, nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> writtenStamp_;
    // Work queued for later checks this first: the store may be gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform
