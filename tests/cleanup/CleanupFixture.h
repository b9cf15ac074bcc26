#pragma once

#include "app/AppDelegate.h"
#include "platform/FolderGrants.h"
#include "platform/UserDefaults.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

// A test platform with a fixture home, grants enforced, and a delegate whose cleanup menus
// can be chosen from. The grant panel answers with the home folder unless told otherwise.
class CleanupTest : public ::testing::Test {
protected:
    CleanupTest() : t(testing_support::makeTestPlatform()) {
        home = t.dir / "home";
        t.grants.setEnforced(true);
    }
    ~CleanupTest() override {
        for (const auto& [name, value] : savedEnvironment_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    AppDelegate& app() {
        if (!delegate_)
            delegate_ = std::make_unique<AppDelegate>();
        return *delegate_;
    }

    // A later start of the program: a new delegate on the same preferences file.
    void relaunch() {
        delegate_.reset();
        t.relaunch();
    }

    // Sets an environment variable for this test only.
    void setEnvironment(const std::string& name, const std::string& value) {
        if (!savedEnvironment_.count(name)) {
            const char* old = std::getenv(name.c_str());
            savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    // The freedesktop layout with its XDG folders inside the fixture home.
    void useFreedesktopLayout() {
        auto layout =
            platform::SystemLayout::freedesktop({{"XDG_CACHE_HOME", home + "/.cache"},
                                                 {"XDG_CONFIG_HOME", home + "/.config"},
                                                 {"XDG_DATA_HOME", home + "/.local/share"},
                                                 {"XDG_DATA_DIRS", t.dir.makeDir("usr/share")}});
        layout.systemRoot = t.platform->locations.systemRoot;
        layout.volumeRoots = t.platform->locations.volumeRoots;
        layout.consoleUserId = t.platform->locations.consoleUserId;
        t.platform->locations = std::move(layout);
    }

    // Chooses a row of a feature's submenu from a freshly built status menu.
    void choose(const std::string& heading, const std::string& row) {
        app().buildStatusMenu(false);
        auto* item = findRow(heading, row);
        ASSERT_NE(item, nullptr) << heading << " / " << row;
        app().performAction(*item);
    }
    platform::MenuItem* findRow(const std::string& heading, const std::string& row) {
        app().buildStatusMenu(false);
        auto* top = app().mainMenu->itemWithTitle(heading);
        if (!top || !top->submenu)
            return nullptr;
        return top->submenu->itemWithTitle(row);
    }

    // The informative text of every alert shown, in order.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto& alert : t.modal.alerts)
            texts.push_back(alert.messageText + " / " + alert.informativeText);
        return texts;
    }
    std::string lastAlert() const {
        return t.modal.alerts.empty() ? std::string()
                                      : t.modal.alerts.back().messageText + " / " +
                                            t.modal.alerts.back().informativeText;
    }

    bool exists(const std::string& relative) const {
        struct stat st;
        return ::lstat((home + "/" + relative).c_str(), &st) == 0;
    }

    testing_support::TestPlatform t;
    std::string home;

private:
    std::unique_ptr<AppDelegate> delegate_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};
