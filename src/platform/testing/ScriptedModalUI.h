#pragma once

#include "platform/ModalUI.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Plays the person in front of alerts and open panels. Answers are queued by the test; every
// request is recorded. Without a queued answer an alert is answered with its first button and
// the box unticked, and an open panel is cancelled.
class ScriptedModalUI : public ModalUI {
public:
    void answerNext(AlertResponse response) { alertAnswers_.push_back(response); }
    // The folder the person picks in the next open panel (absent: Cancel). A pick the panel's
    // filter refuses cannot be opened: the panel then answers as cancelled.
    void answerNextPanel(std::optional<std::string> path) {
        panelAnswers_.push_back(std::move(path));
    }

    // Called while an alert is up, before it is answered.
    std::function<void(const AlertRequest&)> onAlert;

    std::vector<AlertRequest> alerts;
    std::vector<OpenPanelRequest> openPanels;

    AlertResponse runAlert(const AlertRequest& request) override;
    std::optional<std::string> runOpenPanel(const OpenPanelRequest& request) override;
    // Runs the work on a thread of its own and waits; records the title and the final counts.
    void
    runWithProgress(const std::string& title, const std::function<void(ProgressCounters&)>& work,
                    const std::function<std::string(const ProgressCounters&)>& describe) override;

    struct ProgressRun {
        std::string title;
        std::uint64_t items = 0;
        std::uint64_t bytes = 0;
        std::string finalText;
    };
    std::vector<ProgressRun> progressRuns;

private:
    std::deque<AlertResponse> alertAnswers_;
    std::deque<std::optional<std::string>> panelAnswers_;
};

} // namespace platform::testing
