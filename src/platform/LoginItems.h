#pragma once

#include <memory>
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
};

// Where no login-item service exists: nothing is registered, nothing starts at login.
class NoLoginItems : public LoginItems {
public:
    bool isAvailable() const override { return false; }
    bool setEnabled(const std::string&, bool) override { return false; }
    bool isEnabled(const std::string&) const override { return false; }
};

std::shared_ptr<LoginItems> makeNoLoginItems();

} // namespace platform
