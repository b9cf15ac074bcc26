// Scanning the applications of a desktop: 500 entries the user installed (programs in the home)
// and 2,000 system entries, each about the size of a real one with its translations.
//   bench_catalogue_scan [--benchmark_... options]
#include "layout/ApplicationEntries.h"
#include "layout/SystemLayout.h"
#include "platform/Platform.h"
#include "platform/linux/EntryIndex.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "uninstaller/DVApplications.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUserEntries = 500;
constexpr int kSystemEntries = 2000;

void makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

void write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        std::abort();
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::close(fd);
}

// An entry like those of a desktop's packages: names and comments in a dozen languages.
std::string entryText(const std::string& name, const std::string& exec) {
    std::string text = "[Desktop Entry]\nVersion=1.0\nType=Application\nName=" + name + "\n";
    for (const char* lang :
         {"de", "fr", "es", "it", "pt_BR", "ru", "ja", "zh_CN", "nl", "pl", "sv", "cs"})
        text += std::string("Name[") + lang + "]=" + name + " " + lang + "\n" + "Comment[" + lang +
                "]=Edit and organise things with " + name + "\n";
    text += "Comment=Edit and organise things with " + name + "\nExec=" + exec +
            " %U\nIcon=" + name +
            "\nTerminal=false\nCategories=Utility;GTK;\n"
            "MimeType=text/plain;application/x-" +
            name +
            ";\nStartupNotify=true\n"
            "Keywords=edit;organise;\n\n[Desktop Action new-window]\nName=New Window\n"
            "Exec=" +
            exec + " --new-window\n";
    return text;
}

struct Desktop {
    std::string root;
    std::shared_ptr<platform::Platform> platform;

    Desktop() {
        char pattern[] = "/tmp/tolvane-bench-catalogue-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        root = pattern;
        const std::string home = root + "/home";
        const std::string user = home + "/.local/share/applications";
        const std::string system = root + "/system/usr/share/applications";
        makeDirs(user);
        makeDirs(system);
        for (int i = 0; i < kUserEntries; ++i) {
            const std::string name = "tool" + std::to_string(i);
            const std::string folder = home + "/.local/opt/" + name;
            makeDirs(folder);
            write(folder + "/" + name, "#!/bin/sh\n", 0755);
            write(user + "/" + name + ".desktop", entryText(name, folder + "/" + name));
        }
        for (int i = 0; i < kSystemEntries; ++i) {
            const std::string name = "org.example.app" + std::to_string(i);
            write(system + "/" + name + ".desktop",
                  entryText("App " + std::to_string(i), "/usr/bin/app" + std::to_string(i)));
        }
        platform = std::make_shared<platform::Platform>();
        platform->locations = platform::SystemLayout::freedesktop({});
        platform->locations.systemRoot = root + "/system";
        platform->userDatabase = std::make_shared<platform::testing::FixedUserDatabase>(home);
        platform->workspace = std::make_shared<platform::testing::ScriptedWorkspace>();
        platform::Platform::install(platform);
        ::setenv("LANG", "de_DE.UTF-8", 1);
    }
    ~Desktop() {
        const std::string command = "rm -rf '" + root + "'";
        if (std::system(command.c_str()) != 0)
            std::fputs("could not remove the bench folder\n", stderr);
    }

    std::string home() const { return root + "/home"; }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

// The uninstaller's catalogue: list, read and sort the user's entries.
void BM_UserCatalogue(benchmark::State& state) {
    auto& d = desktop();
    DVApplications catalogue;
    for (auto _ : state) {
        catalogue.reloadApplications();
        benchmark::DoNotOptimize(catalogue.applicationsSorted.data());
    }
    if (catalogue.applicationsSorted.size() != kUserEntries)
        state.SkipWithError("wrong number of user applications");
    (void)d;
}

// The clipboard's system applications.
void BM_SystemApplications(benchmark::State& state) {
    auto& d = desktop();
    std::size_t count = 0;
    for (auto _ : state) {
        auto apps = platform::systemApplications(d.platform->locations, d.home());
        count = apps.size();
        benchmark::DoNotOptimize(apps.data());
    }
    if (count != kSystemEntries)
        state.SkipWithError("wrong number of system applications");
}

// Both lists, as a full scan at start makes them.
void BM_FullCatalogueScan(benchmark::State& state) {
    auto& d = desktop();
    DVApplications catalogue;
    for (auto _ : state) {
        catalogue.reloadApplications();
        auto apps = platform::systemApplications(d.platform->locations, d.home());
        benchmark::DoNotOptimize(apps.data());
        benchmark::DoNotOptimize(catalogue.applicationsSorted.data());
    }
}

// The index the running applications are matched against, built afresh (it is then kept until
// a folder of entries changes).
void BM_EntryIndexBuild(benchmark::State& state) {
    auto& d = desktop();
    for (auto _ : state) {
        auto index = platform::linuxbackend::EntryIndex::build(d.platform->locations, d.home());
        benchmark::DoNotOptimize(index.get());
    }
}

// The menu build's pruning: one existence test per row.
void BM_Prune(benchmark::State& state) {
    desktop();
    DVApplications catalogue;
    for (auto _ : state) {
        catalogue.pruneMissingApplications();
        benchmark::DoNotOptimize(catalogue.applicationsSorted.data());
    }
}

BENCHMARK(BM_UserCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemApplications)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCatalogueScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prune)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
