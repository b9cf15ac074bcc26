#pragma once

#include "base/Url.h"

#include <functional>
#include <string>

// Asks the desktop to show something, and says so in one alert when nothing on the desktop
// showed it: a click that does nothing visible leaves the user guessing.
namespace desktop {

// Opens a parsed address with the desktop's handler.
void openAddress(const std::string& address);
// Selects the file in the file manager.
void revealFile(const platform::Url& file);
// The desktop's previewer; where none takes the file, `ownPreview` shows it.
void previewFile(const std::string& path, std::function<void()> ownPreview);

} // namespace desktop
