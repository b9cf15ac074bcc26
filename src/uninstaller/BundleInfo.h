#pragma once

#include "layout/ApplicationDescription.h"

#include <optional>
#include <string>

namespace bundleinfo {

// The application at the path described once by the installed layout's describer, with the
// identifier of the application the workspace finds at that path (none when it finds none).
std::optional<platform::ApplicationDescription> describe(const std::string& path);

} // namespace bundleinfo
