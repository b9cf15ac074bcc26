#pragma once

#include <optional>
#include <string>
#include <utility>

// Every message to the user is a modal alert made here. Strings come in the order:
// second-button title, first-button title, message text, informative text.
class DVDialog {
public:
    static DVDialog& shared();

    // True when the first button was pressed. An empty second title gives one button.
    bool showAlert(const std::string& secondButton, const std::string& firstButton,
                   const std::string& messageText, const std::string& informativeText);

    // (first button pressed, check box ticked). A ticked box of one of the four recurring
    // warnings is recorded under its suppression key, matched by exact message text.
    std::pair<bool, bool> showAlertWithSuppression(const std::string& secondButton,
                                                   const std::string& firstButton,
                                                   const std::string& messageText,
                                                   const std::string& informativeText,
                                                   const std::optional<std::string>& checkBoxTitle);
};
