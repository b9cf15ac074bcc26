#pragma once

namespace platform {
class UserDefaults;
}

// Lets the user hear of a settings file that cannot be written: one alert per failure cause,
// with the reason and the file's path. The program keeps working with the values in memory.
void alertOnFailedSettingsSaves(platform::UserDefaults& defaults);
