#include "ui/DVDialog.h"

#include "base/SharedInstance.h"
#include "platform/ModalUI.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/PreferenceKeys.h"
#include "settings/StoreAccess.h"

#include <array>

namespace {

// The four recurring warnings the user may silence, by their exact title.
struct Suppression {
    const char* title;
    const char* key;
};
constexpr std::array<Suppression, 4> suppressions{{
    {"Welcome to Tolvane!", keys::StartMessageAlertSuppression},
    {"Attempt to Activate Conflicting Features!", keys::FocusTintAlertSuppression},
    {"Your Desktop Icons Will Be Hidden!", keys::HideDesktopIconsAlertSuppression},
    {"All Selections Except the Trash Can Will Be Cleaned Up!", keys::SIPStatusAlertSuppression},
}};

platform::AlertRequest makeRequest(const std::string& secondButton, const std::string& firstButton,
                                   const std::string& messageText,
                                   const std::string& informativeText) {
    platform::AlertRequest request;
    request.messageText = messageText;
    request.informativeText = informativeText;
    request.style = platform::AlertStyle::Warning;
    request.buttons.push_back(firstButton);
    if (!secondButton.empty())
        request.buttons.push_back(secondButton);
    return request;
}

// Without a way to ask, nobody answered: no button counts as pressed, so a confirmation is
// never taken as given.
platform::AlertResponse run(const platform::AlertRequest& request) {
    return platform::Platform::current().modalUI->runAlert(request);
}

} // namespace

DVDialog& DVDialog::shared() {
    return platform::SharedInstance<DVDialog>::get();
}

bool DVDialog::showAlert(const std::string& secondButton, const std::string& firstButton,
                         const std::string& messageText, const std::string& informativeText) {
    auto response = run(makeRequest(secondButton, firstButton, messageText, informativeText));
    return response.response == platform::AlertFirstButtonReturn;
}

std::pair<bool, bool> DVDialog::showAlertWithSuppression(
    const std::string& secondButton, const std::string& firstButton, const std::string& messageText,
    const std::string& informativeText, const std::optional<std::string>& checkBoxTitle) {
    auto request = makeRequest(secondButton, firstButton, messageText, informativeText);
    request.suppressionButtonTitle = checkBoxTitle;
    auto response = run(request);
    const bool ticked = checkBoxTitle.has_value() && response.suppressionChecked;
    if (ticked) {
        for (const auto& s : suppressions) {
            if (messageText != s.title)
                continue;
            settings::store().setBool(true, s.key);
            break;
        }
    }
    return {response.response == platform::AlertFirstButtonReturn, ticked};
}
