#pragma once

#include "base/Url.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class PlistValue;
struct ApplicationDescription;
} // namespace platform

// The clipboard history (newest first, at most clipboardSize texts), the blacklist of
// applications whose copies are not recorded, and the applications that may join it. History and
// blacklist live in the preferences store; the model neither watches the clipboard nor builds
// menus.
class DVClipboard {
public:
    // Starts empty, recording off, then loads the stored state.
    DVClipboard();

    std::vector<platform::Url> systemApplications;
    std::vector<platform::Url> applicationsSorted;
    std::vector<platform::Url> blacklistedApplicationsSorted;
    int clipboardSize = 20;
    // The longest text the history keeps (a longer copy is not recorded, as if it held no
    // text), and what all kept texts may hold together (beyond it the oldest leave first). The
    // stored history so always fits the preferences file, whatever is copied.
    static constexpr std::size_t maxEntryBytes = 4u << 20;
    static constexpr std::size_t maxHistoryBytes = 32u << 20;
    bool isClipboardEnabled = false;
    std::vector<std::string> clipboardData;

    void loadClipboard();
    void addClipboardItem(const std::string& text);
    void clearClipboardData();
    void refreshApplications();
    // Reads the stored blacklist again, and nothing else (the monitor's first look needs no
    // application lists).
    void refreshBlacklist();
    // Blacklisted when some blacklisted entry's path begins with the application's path.
    bool isBlacklisted(const platform::Url& application) const;
    void addToBlacklist(const platform::Url& application);
    void removeFromBlacklist(const platform::Url& application);

    // What an application row shows, and what the lists sort by: the bundle's file name, or
    // an entry's display name.
    std::string applicationName(const platform::Url& application) const;

    // The stored forms, as property-list values.
    static platform::PlistValue encodeHistory(const std::vector<std::string>& history);
    static std::optional<std::vector<std::string>> decodeHistory(const platform::PlistValue& value);
    static platform::PlistValue encodeApplications(const std::vector<platform::Url>& urls);
    static std::optional<std::vector<platform::Url>>
    decodeApplications(const platform::PlistValue& value);

private:
    void loadBlacklist();
    void buildApplicationsSorted();
    void sortApplications(std::vector<platform::Url>& list) const;
    void storeHistory() const;
    // Drops the oldest entries beyond clipboardSize or maxHistoryBytes.
    void trimHistory();
    void storeBlacklist() const;

    static std::string nameOf(const std::optional<platform::ApplicationDescription>& description,
                              const platform::Url& application);

    // Display names of entries, by path, read since the last refresh.
    mutable std::map<std::string, std::string> names_;
    // The home folder, while a refresh runs (asked of the user database once).
    std::string home_;
};
