#pragma once

#include <string>

// True when some running application of the installed platform's workspace has exactly this
// bundle identifier (case-sensitive); applications without one never match.
bool isBundleIdentifierRunning(const std::string& bundleIdentifier);
