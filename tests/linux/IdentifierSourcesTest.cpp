#include "platform/linux/BusNames.h"
#include "platform/linux/ProcessTable.h"

#include <gtest/gtest.h>

using namespace platform::linuxbackend;

TEST(IdentifierSourcesTest, FlatpakIdFromTheSandboxInfo) {
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases = {
        {"[Application]\nname=org.gnome.Calculator\nruntime=runtime/x\n", "org.gnome.Calculator"},
        {"[Runtime]\nname=org.gnome.Platform\n\n[Application]\n# comment\nname = org.x.Y \n",
         "org.x.Y"},
        {"[Runtime]\nname=org.gnome.Platform\n", std::nullopt},
        {"[Application]\nname=\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flatpakIdFromInfo(c.text), c.id) << c.text;
}

TEST(IdentifierSourcesTest, FlatpakIdFromTheCgroupScope) {
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    const std::string slice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const std::vector<Case> cases = {
        {slice + "app-flatpak-org.gnome.Calculator-12345.scope\n", "org.gnome.Calculator"},
        {slice + "app-flatpak-com.example.My-App-7.scope\n", "com.example.My-App"},
        {slice + "app-flatpak-org.gnome.Calculator.scope\n", std::nullopt},
        {slice + "app-gnome-org.gnome.Terminal-4242.scope\n", std::nullopt},
        {"0::/init.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flatpakIdFromCgroup(c.text), c.id) << c.text;
}

TEST(IdentifierSourcesTest, BusNamesThatReadAsApplicationIdentifiers) {
    struct Case {
        std::string name;
        bool identifier;
    };
    const std::vector<Case> cases = {
        {"com.drevalo.Tolvane", true},
        {"org.kde.konsole-1234", true},
        {"org.freedesktop.DBus", false},
        {"org.twoparts", false},
        {":1.42", false},
        {"com..Empty", false},
        {"com.example.", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeApplicationIdentifier(c.name), c.identifier) << c.name;
}
