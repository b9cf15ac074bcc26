#pragma once

#include "platform/LoginItems.h"
#include "platform/UserDatabase.h"

#include <string>

namespace platform::linuxbackend {

// Login items as XDG autostart entries: "<folder>/<identifier>.desktop", written atomically
// when enabled and removed when disabled. The entry runs `program`.
class XdgAutostartLoginItems : public platform::LoginItems {
public:
    XdgAutostartLoginItems(std::string autostartFolder, std::string program);

    // "$XDG_CONFIG_HOME/autostart", falling back to "<home>/.config/autostart" with the home
    // folder from $HOME or the user database; empty when none is known.
    static std::string defaultAutostartFolder(const UserDatabase& users);

    bool isAvailable() const override;
    bool setEnabled(const std::string& identifier, bool enabled) override;
    bool isEnabled(const std::string& identifier) const override;
    // Said when the program's path cannot be written in an entry at all: bytes that are not
    // UTF-8 (every desktop reads entries as UTF-8 text) or a control character.
    std::string unavailableReason() const override;

    // The program `name` in the folder of the running program, with the folder's bytes as they
    // are (a file name that is not UTF-8 is kept, not replaced); empty when it is not known.
    static std::string programBesideThisOne(const std::string& name);

    std::string entryPath(const std::string& identifier) const;
    // The entry's text for the given program.
    static std::string entryText(const std::string& program);
    // The Exec value that starts the program. A program whose path holds "%" is started through
    // env: launchers look for the program named first before they undo the "%%" escape.
    static std::string execLine(const std::string& program);
    // One argument quoted for an Exec key, escaped for a desktop-entry value; empty when the
    // argument cannot be written there (not UTF-8, or a control character).
    static std::string execArgument(const std::string& argument);

private:
    std::string folder_;
    std::string program_;
};

} // namespace platform::linuxbackend
