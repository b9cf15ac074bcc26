#pragma once

#include "platform/PropertyList.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace platform {

class UserDatabase;

// The preferences store: a flat map from keys to property-list values, kept in one binary
// property-list file. Every set writes the whole file atomically (temporary file in the same
// folder, flush, rename), so a crash leaves the old or the new file. A file that does not parse
// is renamed aside ("<file>.corrupt-<time>") and the store starts empty. No key is ever removed.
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

    const std::string& filePath() const { return filePath_; }
    // False when the last write could not reach the disk (the value is still kept in memory).
    bool lastWriteSucceeded() const { return lastWriteSucceeded_; }
    void setSaveFailureObserver(SaveFailureObserver observer) { observer_ = std::move(observer); }

private:
    void load();
    void write();
    bool writeFile(int& error);

    std::string filePath_;
    PlistDictionary values_;
    bool lastWriteSucceeded_ = true;
    SaveFailureObserver observer_;
    std::set<int> reportedCauses_;
};

} // namespace platform
