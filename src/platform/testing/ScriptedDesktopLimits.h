#pragma once

#include "platform/DesktopLimits.h"

#include <map>
#include <string>
#include <vector>

namespace platform::testing {

// A desktop whose limits the test sets, and which tells the program when they change (as a
// compositor that goes away does). Notices that no window could show are kept in `logged`.
class ScriptedDesktopLimits : public DesktopLimits {
public:
    std::map<DesktopTool, std::string> lacking;
    bool windowsShow = true;
    mutable std::vector<std::string> logged;

    std::string lackFor(DesktopTool tool) const override {
        const auto it = lacking.find(tool);
        return it == lacking.end() ? std::string() : it->second;
    }
    bool canShowWindows() const override { return windowsShow; }
    void logNotice(const std::string& text) const override { logged.push_back(text); }

    // Every tool lacks `lack` from now on, and the program is told once.
    void loseEverything(const std::string& lack) {
        for (auto tool : {DesktopTool::TintScreen, DesktopTool::FocusMode,
                          DesktopTool::HideDesktopIcons, DesktopTool::HighlightMouseCursor,
                          DesktopTool::ClipboardHistory, DesktopTool::ClearFormatting})
            lacking[tool] = lack;
        tellChanged();
    }
    void change() { tellChanged(); }
};

} // namespace platform::testing
