#pragma once

namespace platform {

enum class ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

// The application object: activation policy (regular = a taskbar entry, accessory = none),
// activation, and ending the process.
class Application {
public:
    virtual ~Application() = default;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void activateIgnoringOtherApps(bool flag) = 0;
    virtual void terminate() = 0;
    // Ends this process and starts the program afresh, for what a process can take up only when
    // it starts (the kind of tray it shows its icon in).
    virtual void relaunch() = 0;
};

} // namespace platform
