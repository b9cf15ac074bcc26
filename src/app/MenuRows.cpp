#include "app/MenuRows.h"

namespace menurows {

platform::MenuItem& appendFeatureHeading(std::shared_ptr<platform::Menu>& root,
                                         const std::string& title, bool on,
                                         std::function<void(platform::Menu&)> makeRows) {
    if (!root)
        root = std::make_shared<platform::Menu>();
    platform::MenuItem heading(title, "");
    if (on)
        heading.attributedTitle = platform::AttributedTitle{title, true, 14.0};
    heading.submenu = std::make_shared<platform::Menu>(title, std::move(makeRows));
    heading.submenu->setAutoenablesItems(false);
    return root->addItem(std::move(heading));
}

void addEnableRow(platform::Menu& submenu, const std::string& action, bool on) {
    platform::MenuItem row("Enable", action);
    row.state = on ? 1 : 0;
    submenu.addItem(std::move(row));
}

void addChoiceRows(platform::Menu& submenu, const std::vector<std::string>& titles,
                   const std::string& action, const std::string& selected) {
    for (const auto& title : titles) {
        platform::MenuItem row(title, action);
        row.state = title == selected ? 1 : 0;
        submenu.addItem(std::move(row));
    }
}

void addSeparator(platform::Menu& submenu) {
    submenu.addItem(platform::MenuItem::separatorItem());
}

void disableRowsExceptEnable(platform::Menu& submenu) {
    for (const auto& row : submenu.itemArray())
        if (row->title != "Enable")
            row->enabled = false;
}

void addChoiceFeatureRows(platform::Menu& submenu, const std::string& enableAction, bool on,
                          const std::string& preferencesAction,
                          std::initializer_list<ChoiceGroup> groups) {
    addEnableRow(submenu, enableAction, on);
    if (!preferencesAction.empty()) {
        addSeparator(submenu);
        submenu.addItem(platform::MenuItem("Preferences", preferencesAction));
    }
    for (const ChoiceGroup& group : groups) {
        addSeparator(submenu);
        addChoiceRows(submenu, group.titles, group.action, group.selected);
    }
    if (!on)
        disableRowsExceptEnable(submenu);
}

namespace {
unsigned generation = 0;
} // namespace

void forgetKeptRows() {
    ++generation;
}

unsigned keptRowsGeneration() {
    return generation;
}

} // namespace menurows
