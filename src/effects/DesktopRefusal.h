#pragma once

#include "platform/DesktopLimits.h"

#include <string>

// A tool this desktop cannot give says so when it is chosen, and is never left on pretending.
namespace effects {

// What this desktop lacks for the tool; empty when the tool can work here.
std::string desktopLack(platform::DesktopTool tool);

// When the desktop cannot give the tool: one alert naming what it lacks, and true. `toolName` is
// the tool's menu title.
bool refuseWhereImpossible(platform::DesktopTool tool, const std::string& toolName);

// A tool stored as on (by a session that could give it) starts off here, stored as off, with no
// alert: nobody asked for it on this desktop yet.
void keepOffWhereImpossible(bool& enabled, platform::DesktopTool tool, const std::string& key);

} // namespace effects
