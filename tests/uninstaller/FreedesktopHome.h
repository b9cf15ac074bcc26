#pragma once

#include "layout/SystemLayout.h"
#include "support/FileTestHelpers.h"
#include "support/FreedesktopRoot.h"
#include "support/TestPlatform.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// A home on the freedesktop layout with three applications installed the way real ones are:
// - an AppImage in ~/Applications whose integration wrote an "appimagekit_<hash>-" entry, with
//   its settings in ~/.config/obsidian and its cache in ~/.cache/obsidian;
// - an application unpacked in ~/.local/opt/Foo with its entry, settings in ~/.config/Foo,
//   data in ~/.local/share/Foo and an enabled systemd user unit;
// - a reverse-DNS application org.example.Paint started through PATH from ~/.local/bin, with
//   per-application data in ~/.var/app, a D-Bus service, a MIME package and an autostart entry.
// The system root holds /usr/share/applications and /tmp.
struct FreedesktopHome {
    testing_support::TestPlatform env;
    std::string home;         // env.home
    std::string applications; // ~/.local/share/applications
    std::string obsidianEntry, fooEntry, paintEntry;

    static constexpr const char* kObsidianEntryName = "appimagekit_0f3c9a2e-Obsidian.desktop";

    FreedesktopHome() : home(env.home) {
        env.platform->locations =
            testing_support::freedesktopLayout(env.dir.path(), {{"PATH", home + "/.local/bin"}});
        applications = env.dir.makeDir("home/.local/share/applications");

        executable("home/Applications/Obsidian-1.5.3.AppImage");
        obsidianEntry = entry(kObsidianEntryName, "Name=Obsidian\n"
                                                  "Exec=" +
                                                      home +
                                                      "/Applications/Obsidian-1.5.3.AppImage %U\n"
                                                      "Icon=appimagekit_0f3c9a2e_obsidian\n"
                                                      "StartupWMClass=obsidian\n"
                                                      "X-AppImage-Version=1.5.3\n");
        env.dir.writeFile("home/.config/obsidian/obsidian.json", "{}");
        env.dir.writeFile("home/.cache/obsidian/Cache/data_0", "x");
        // Integration tools name the icon after the file, as the entry's Icon key says.
        env.dir.writeFile("home/.local/share/icons/hicolor/256x256/apps/"
                          "appimagekit_0f3c9a2e_obsidian.png",
                          "png");
        env.dir.writeFile("home/.local/share/icons/hicolor/256x256/apps/"
                          "appimagekit_0f3c9a2e_obsidian-beta.png",
                          "png");

        executable("home/.local/opt/Foo/foo");
        env.dir.writeFile("home/.local/opt/Foo/resources/app.asar", "asar");
        fooEntry = entry("foo.desktop", "Name=Foo\n"
                                        "Exec=\"" +
                                            home + "/.local/opt/Foo/foo\" %F\n");
        env.dir.writeFile("home/.config/Foo/settings.json", "{}");
        env.dir.writeFile("home/.local/share/Foo/data.db", "db");
        env.dir.writeFile("home/.config/systemd/user/foo.service", "[Service]\n");
        env.dir.makeSymlink("home/.config/systemd/user/default.target.wants/foo.service",
                            "../foo.service");
        env.dir.writeFile("system/tmp/foo-1000.lock", "");

        executable("home/.local/bin/paint");
        paintEntry = entry("org.example.Paint.desktop", "Name=Paint\n"
                                                        "Name[de]=Malen\n"
                                                        "Exec=env GDK_BACKEND=x11 paint %U\n");
        env.dir.writeFile("home/.config/autostart/org.example.Paint.desktop",
                          "[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\n");
        env.dir.makeDir("home/.local/state/paint");
        env.dir.writeFile("home/.var/app/org.example.Paint/config/paint.conf", "");
        env.dir.writeFile("home/.local/share/dbus-1/services/org.example.Paint.service", "");
        env.dir.writeFile("home/.local/share/mime/packages/org.example.Paint.xml", "<mime/>");
    }

    // An entry below ~/.local/share/applications with the given keys after the group header.
    std::string entry(const std::string& name, const std::string& keys,
                      const std::string& type = "Application") const {
        return testing_support::writeDesktopEntry(env.dir, "home/.local/share/applications/" + name,
                                                  keys, type);
    }

    std::string executable(const std::string& relative) const {
        std::string path = env.dir.writeFile(relative, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
};
