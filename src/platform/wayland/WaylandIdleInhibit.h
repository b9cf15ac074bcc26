#pragma once

#include "platform/PowerAssertions.h"

#include <QTimer>

#include <memory>

struct zwp_idle_inhibitor_v1;

namespace platform::wayland {

class WaylandConnection;
class LayerSurface;

// Keeps a Wayland desktop from going idle: an idle inhibitor on a transparent one-pixel surface
// of the program, held from an assertion until `grace` after the last one (assertions here are
// moments of activity, made every second while the display is to stay on).
class WaylandIdleInhibit : public PowerAssertions {
public:
    explicit WaylandIdleInhibit(std::shared_ptr<WaylandConnection> connection, int graceMs = 5000);
    ~WaylandIdleInhibit() override;

    bool isAvailable() const override;
    std::optional<AssertionId> createAssertion(const std::string& type, int level,
                                               const std::string& name) override;
    void releaseAssertion(AssertionId) override {}
    bool startScreenSaver() override { return false; }

    // An inhibitor is held now, on a surface the compositor shows.
    bool isInhibiting() const;

private:
    void drop(bool flush = true);

    std::shared_ptr<WaylandConnection> connection_;
    std::unique_ptr<LayerSurface> surface_;
    zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
    std::shared_ptr<void> observer_;
    QTimer grace_;
    AssertionId next_ = 1;
};

} // namespace platform::wayland
