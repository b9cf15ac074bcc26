#pragma once

#include "platform/PointerMonitor.h"

#include <QPoint>

#include <map>
#include <memory>

class QTimer;

namespace platform::qtbackend {

// Pointer movement seen by polling the pointer every 16 ms, only while a monitor is registered.
// Refuses monitors without a display.
class QtPointerMonitor : public platform::PointerMonitor {
public:
    QtPointerMonitor();
    ~QtPointerMonitor() override;

    bool isAvailable() const;
    std::unique_ptr<MonitorToken> addGlobalMonitor(unsigned eventMask,
                                                   std::function<void()> handler) override;
    Point mouseLocation() const override;

private:
    class Token;
    struct State;
    void poll();

    std::shared_ptr<State> state_;
};

} // namespace platform::qtbackend
