#pragma once

#include "layout/SystemLayout.h"

#include <string>
#include <vector>

namespace platform {

// What one step of a cleaner does. Paths are absolute unless the action says otherwise.
enum class CleanupAction {
    Remove,          // remove the item at path (a folder with everything in it)
    Empty,           // remove everything below the folder at path, keeping the folder
    Prefix,          // remove the direct entries of path whose name starts with text (any case)
    Contains,        // the same for names containing text
    Extensions,      // remove the entries anywhere below path whose extension is in list
    Command,         // run the fixed command line text in the folder path
    CommandAnywhere, // run the fixed command line text without a working folder
    Profiles,        // in each direct entry of path whose extension is in list: run commands in
                     // it, then remove each of removals inside it
    ClearClipboard,  // empty the system clipboard
    VolumeEmpty,     // on every user volume: empty <volume>/<path>, "{uid}" in path replaced
    VolumeRemove,    // the same, removing the item
};

struct CleanupStep {
    CleanupAction action = CleanupAction::Remove;
    std::string path;
    std::string text;
    std::vector<std::string> list;
    std::vector<std::string> commands;
    std::vector<std::string> removals;
};

// One cleaner, named by its operation ("clearFirefoxData", "cleanApplicationCaches", ...).
// A cleaner with no counterpart on this system is not available: its menu row is greyed.
struct CleanupTarget {
    std::string cleaner;
    bool available = true;
    std::vector<CleanupStep> steps;
};

// The places the cleaners work in. With an unknown home folder (empty text) no cleaner has a
// step below it, so nothing is ever cleaned from the root.
struct CleanupPlaces {
    std::string home;
    std::string cacheHome;  // $XDG_CACHE_HOME
    std::string configHome; // $XDG_CONFIG_HOME
    std::string dataHome;   // $XDG_DATA_HOME
    std::string downloads;  // the user's download folder
    std::string consoleUserId;
};

struct CleanupTable {
    std::vector<CleanupTarget> targets;
    // The command whose output tells whether system integrity protection is on; empty where
    // there is no such protection (it then counts as off).
    std::string integrityStatusCommand;
    // Replaces "{uid}" in the volume steps.
    std::string consoleUserId;

    // The cleaner so named; an unavailable, empty one when the table has none.
    CleanupTarget target(const std::string& cleaner) const;
};

// The cleaners as they are on the system the program was first written for: every path under
// the home folder, volumes' per-user Trash in ".Trashes/<uid>".
CleanupTable originalCleanupTable(const CleanupPlaces& places);
// Their counterparts on a freedesktop system (XDG folders, the freedesktop Trash).
CleanupTable freedesktopCleanupTable(const CleanupPlaces& places);

// The cleaners of the layout for a home folder and console user. A place that would be the
// root, the home folder itself or a folder above it is left out, so no cleaner empties those.
CleanupTable cleanupTable(const SystemLayout& layout, const std::string& home,
                          const std::string& consoleUserId);

} // namespace platform
