#pragma once

#include "base/Geometry.h"

#include <string>

// What the two colour panes share.
namespace effects {

// The colour a pane's well starts with: the custom colour while "Custom Color" is the choice,
// else the catalogue's colour of the choice.
platform::Color colorPaneSeed(const std::string& choice, const platform::Color& custom);

// Makes "Custom Color" the stored choice under choiceKey and stores the archived colour under
// colorKey.
void storeCustomColorChoice(const platform::Color& color, const std::string& choiceKey,
                            const std::string& colorKey);

} // namespace effects
