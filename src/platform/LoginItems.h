#pragma once

#include <string>

namespace platform {

// The programs the desktop starts when the user logs in, registered by identifier.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual bool isAvailable() const = 0;
    // Registers (true) or unregisters (false) the login item; true when the desktop now holds
    // what was asked.
    virtual bool setEnabled(const std::string& identifier, bool enabled) = 0;
    virtual bool isEnabled(const std::string& identifier) const = 0;
    // When isAvailable() is false for a reason the user can act on, that reason in a sentence
    // or two for the preferences pane; empty otherwise.
    virtual std::string unavailableReason() const { return {}; }
};

} // namespace platform
