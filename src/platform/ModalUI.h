#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

struct AlertRequest {
    std::string messageText;     // the bold title line
    std::string informativeText; // the smaller explanation
    AlertStyle style = AlertStyle::Warning;
    std::vector<std::string> buttons; // in the order added; the first is the default button
    std::optional<std::string> suppressionButtonTitle; // shows the check box when present
};

struct AlertResponse {
    int response = 1000; // 1000 for the first button, 1001 for the second, ...
    bool suppressionChecked = false;
};

constexpr int AlertFirstButtonReturn = 1000;

// Answers for an open panel: which folder the user chose, if any.
struct OpenPanelRequest {
    std::string title;
    std::string message;
    std::string prompt;
    std::string directory;
    bool canChooseDirectories = true;
    bool canChooseFiles = false;
    // The Open button is enabled only for paths this accepts.
    std::function<bool(const std::string&)> shouldEnable;
};

// What a long piece of work has done so far; written by the worker, read by the window.
struct ProgressCounters {
    std::atomic<std::uint64_t> items{0};
    std::atomic<std::uint64_t> bytes{0};
};

// Modal interaction with the user: alerts, open panels and progress windows. Blocks until
// answered (or, for progress, until the work has finished).
class ModalUI {
public:
    virtual ~ModalUI() = default;
    // Runs the work on a worker thread while a modal window shows the title, a busy bar and the
    // counters as describe words them; the main thread keeps handling events meanwhile. Returns
    // once the work has finished.
    virtual void
    runWithProgress(const std::string& title, const std::function<void(ProgressCounters&)>& work,
                    const std::function<std::string(const ProgressCounters&)>& describe) = 0;
    virtual AlertResponse runAlert(const AlertRequest& request) = 0;
    // The chosen path, or absent when cancelled.
    virtual std::optional<std::string> runOpenPanel(const OpenPanelRequest& request) = 0;
};

} // namespace platform
