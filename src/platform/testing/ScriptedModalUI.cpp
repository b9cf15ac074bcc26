#include "platform/testing/ScriptedModalUI.h"

#include <thread>

namespace platform::testing {

AlertResponse ScriptedModalUI::runAlert(const AlertRequest& request) {
    alerts.push_back(request);
    if (onAlert)
        onAlert(request);
    if (alertAnswers_.empty())
        return AlertResponse{AlertFirstButtonReturn, false};
    AlertResponse answer = alertAnswers_.front();
    alertAnswers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedModalUI::runOpenPanel(const OpenPanelRequest& request) {
    openPanels.push_back(request);
    if (panelAnswers_.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(panelAnswers_.front());
    panelAnswers_.pop_front();
    if (answer && request.shouldEnable && !request.shouldEnable(*answer))
        return std::nullopt;
    return answer;
}

void ScriptedModalUI::runWithProgress(
    const std::string& title, const std::function<void(ProgressCounters&)>& work,
    const std::function<std::string(const ProgressCounters&)>& describe) {
    ProgressCounters counters;
    std::thread worker([&] { work(counters); });
    worker.join();
    progressRuns.push_back(
        {title, counters.items.load(), counters.bytes.load(), describe(counters)});
}

} // namespace platform::testing
