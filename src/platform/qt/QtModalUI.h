#pragma once

#include "platform/ModalUI.h"

namespace platform::qtbackend {

// Alerts on QMessageBox (the check box under the text, responses 1000, 1001, ... in the order
// the buttons were added), open panels on Qt's own file dialog, whose Open button is enabled
// only for folders the request accepts.
class QtModalUI : public ModalUI {
public:
    AlertResponse runAlert(const AlertRequest& request) override;
    std::optional<std::string> runOpenPanel(const OpenPanelRequest& request) override;
    void
    runWithProgress(const std::string& title, const std::function<void(ProgressCounters&)>& work,
                    const std::function<std::string(const ProgressCounters&)>& describe) override;
};

} // namespace platform::qtbackend
