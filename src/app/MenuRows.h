#pragma once

#include "platform/Menu.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The rows every feature's submenu is made of, following the status menu's conventions.
namespace menurows {

// Appends the heading row (bold system font 14 while the feature is on) carrying a new submenu
// that does not enable its rows automatically and whose rows `makeRows` adds when the submenu
// is first read (when it opens); returns the heading. Makes the root menu when there is none yet.
platform::MenuItem& appendFeatureHeading(std::shared_ptr<platform::Menu>& root,
                                         const std::string& title, bool on,
                                         std::function<void(platform::Menu&)> makeRows);

// The "Enable" row, checked while the feature is on.
void addEnableRow(platform::Menu& submenu, const std::string& action, bool on);

// One row per title, all with the same action; a row is checked when its title equals `selected`.
void addChoiceRows(platform::Menu& submenu, const std::vector<std::string>& titles,
                   const std::string& action, const std::string& selected);

void addSeparator(platform::Menu& submenu);

// Greys every row whose title is not "Enable".
void disableRowsExceptEnable(platform::Menu& submenu);

// One group of choice rows, as addChoiceRows makes it.
struct ChoiceGroup {
    const std::vector<std::string>& titles;
    std::string action;
    const std::string& selected;
};

// The submenu of a feature set by its choices: the "Enable" row, the "Preferences" row when
// `preferencesAction` is not empty, then each group, a separator before each of these; every
// row but "Enable" greyed while the feature is off.
void addChoiceFeatureRows(platform::Menu& submenu, const std::string& enableAction, bool on,
                          const std::string& preferencesAction,
                          std::initializer_list<ChoiceGroup> groups);

// Submenus whose rows are costly to make (one per application) keep them from one build to the
// next while what they are made from is the same. Forgetting every kept row makes the next build
// a full one; the count moves on at each call, so a kept row remembers the count it was kept at.
void forgetKeptRows();
unsigned keptRowsGeneration();

} // namespace menurows
