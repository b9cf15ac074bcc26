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

    std::string entryPath(const std::string& identifier) const;
    // The entry's text for the given program.
    static std::string entryText(const std::string& program);
    // One argument quoted for an Exec key, escaped for a desktop-entry value; empty when the
    // argument cannot be written there (a control character).
    static std::string execArgument(const std::string& argument);

private:
    std::string folder_;
    std::string program_;
};

} // namespace platform::linuxbackend
