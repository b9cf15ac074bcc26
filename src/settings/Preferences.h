#pragma once

#include "base/Geometry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every preference of the store in one table: its key, the type of its value and its default.
// The settings objects load through it, so a missing or wrong-typed value reads as the default
// written here and nowhere else.
namespace settings {

enum class PreferenceType {
    Bool,
    String, // a title; `choices` lists the titles the menus offer, when there is a fixed list
    Color,  // a colour archive (data); the default names a catalogue colour
    Data,   // a property-list archive read by its owner; absent by default
    Date,   // absent by default
};

struct Preference {
    const char* key;
    PreferenceType type;
    bool defaultBool = false;
    const char* defaultTitle = nullptr; // String and Color
    const std::vector<std::string>& (*choices)() = nullptr;
};

std::span<const Preference> preferences();
// The row of a key of the table; null for any other key.
const Preference* preferenceForKey(std::string_view key);

// The stored value of a preference of the table, or its default when missing or of another type.
bool boolPreference(const char* key);
std::string stringPreference(const char* key);
platform::Color colorPreference(const char* key);

} // namespace settings
