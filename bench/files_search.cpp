// The related-file search over a synthetic home, beside a bare listing of the same folders.
//   bench_files_search <work folder> [entries under Library] [repeats]
#include "formats/PropertyList.h"
#include "platform/Platform.h"
#include "platform/testing/FixedUserDatabase.h"
#include "platform/testing/ScriptedWorkspace.h"
#include "uninstaller/DVRelatedFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

void touch(const std::string& path) {
    close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
}

// Names that look like what a Library holds, none of them PaintPro's.
std::string decoy(const char* kind, long i) {
    return std::string("com.vendor") + std::to_string(i % 97) + "." + kind + std::to_string(i);
}

struct Layout {
    std::vector<std::string> flat;     // folders listed once
    std::vector<std::string> twoLevel; // folders listed with each of their subfolders
};

// About `entries` entries below home/Library, spread over the folders the search reads, with a
// few related items so every kind of scan has something to keep.
Layout buildHome(const std::string& home, long entries) {
    const std::string L = home + "/Library";
    Layout layout;
    layout.flat = {L + "/Preferences",
                   L + "/Preferences/ByHost",
                   L + "/Application Support/com.apple.sharedfilelist",
                   L + "/Cookies",
                   L + "/Application Support/com.apple.sharedfilelist/"
                       "com.apple.LSSharedFileList.ApplicationRecentDocuments",
                   L + "/Logs/DiagnosticReports",
                   L,
                   L + "/WebKit",
                   L + "/Containers",
                   home,
                   L + "/Application Scripts",
                   L + "/Caches/com.apple.nsurlsessiond/Downloads",
                   L + "/Caches/com.apple.helpd/Generated",
                   L + "/Saved Application State",
                   L + "/Application Support/CloudDocs/session/containers",
                   L + "/LaunchAgents",
                   L + "/Group Containers"};
    layout.twoLevel = {L + "/Application Support", L + "/Caches", L + "/Caches/CloudKit",
                       home + "/.config"};
    for (const auto& f : layout.flat)
        makeDirs(f);
    for (const auto& f : layout.twoLevel)
        makeDirs(f);

    long made = 0;
    auto share = [&](double part) {
        return static_cast<long>(static_cast<double>(entries) * part);
    };
    // Flat folders: plain files.
    const std::pair<std::string, double> files[] = {{L + "/Preferences", 0.20},
                                                    {L + "/Containers", 0.10},
                                                    {L + "/Cookies", 0.02},
                                                    {L + "/Logs/DiagnosticReports", 0.04},
                                                    {L + "/Saved Application State", 0.04},
                                                    {L + "/Group Containers", 0.04},
                                                    {L + "/LaunchAgents", 0.01},
                                                    {L + "/WebKit", 0.02},
                                                    {L + "/Application Scripts", 0.03}};
    for (const auto& [folder, part] : files)
        for (long i = 0, n = share(part); i < n; ++i, ++made)
            touch(folder + "/" + decoy("item", i) + ".plist");
    // Two-level folders: folders holding a few files each.
    const std::pair<std::string, double> nests[] = {
        {L + "/Application Support", 0.20}, {L + "/Caches", 0.20}, {L + "/Caches/CloudKit", 0.03}};
    for (const auto& [folder, part] : nests)
        for (long i = 0, n = share(part) / 4; i < n; ++i) {
            std::string sub = folder + "/" + decoy("app", i);
            mkdir(sub.c_str(), 0755);
            for (int k = 0; k < 3; ++k)
                touch(sub + "/data" + std::to_string(k));
            made += 4;
        }
    // The Library itself: folders, a few of them related.
    for (long i = 0, n = share(0.05); i < n; ++i, ++made)
        mkdir((L + "/" + decoy("lib", i)).c_str(), 0755);
    for (const char* related : {"PaintPro", "com.acme.dt.PaintPro"}) {
        makeDirs(L + "/" + related);
        touch(L + "/" + related + "/PaintPro.db");
        layout.flat.push_back(L + "/" + related);
    }
    touch(L + "/Preferences/com.acme.dt.PaintPro.plist");
    touch(L + "/Containers/com.acme.dt.PaintPro");
    // Nothing related in the two-level folders with a first-match stop, so the search reads
    // every folder the bare listing reads.
    makeDirs(home + "/.config/misc");
    touch(home + "/.config/misc/paintpro.json");
    touch(home + "/.paintpro");
    std::printf("home: %ld entries under Library\n", made);
    return layout;
}

// Reads each folder's names, as the search must, and nothing more.
std::size_t bareListing(const Layout& layout) {
    std::vector<std::string> names;
    auto list = [&](const std::string& folder, std::vector<std::string>* subfolders) {
        DIR* d = opendir(folder.c_str());
        if (!d)
            return;
        while (dirent* e = readdir(d)) {
            names.emplace_back(e->d_name);
            if (subfolders && e->d_type == DT_DIR && e->d_name[0] != '.')
                subfolders->push_back(folder + "/" + e->d_name);
        }
        closedir(d);
    };
    for (const auto& f : layout.flat)
        list(f, nullptr);
    for (const auto& f : layout.twoLevel) {
        std::vector<std::string> subs;
        list(f, &subs);
        for (const auto& s : subs)
            list(s, nullptr);
    }
    return names.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <work folder> [entries] [repeats]\n", argv[0]);
        return 2;
    }
    const std::string work = argv[1];
    const long entries = argc > 2 ? std::atol(argv[2]) : 50000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 15;
    const std::string home = work + "/home", system = work + "/system";
    makeDirs(system);
    const Layout layout = buildHome(home, entries);

    const std::string bundle = work + "/Applications/PaintPro.app";
    makeDirs(bundle + "/Contents");
    platform::PlistDictionary info{{"CFBundleName", "PaintPro"},
                                   {"CFBundleExecutable", "PaintPro"},
                                   {"CFBundleIdentifier", "com.acme.dt.PaintPro"}};
    auto xml = platform::plist::encodeXml(platform::PlistValue(info));
    if (FILE* f = std::fopen((bundle + "/Contents/Info.plist").c_str(), "wb")) {
        std::fwrite(xml->data(), 1, xml->size(), f);
        std::fclose(f);
    }

    auto p = std::make_shared<platform::Platform>();
    p->userDatabase = std::make_shared<platform::testing::FixedUserDatabase>(home);
    p->workspace = std::make_shared<platform::testing::ScriptedWorkspace>();
    p->locations.applicationsFolder = work + "/Applications";
    p->locations.systemRoot = system;
    platform::Platform::install(p);

    std::size_t found = findRelatedFiles(bundle).size();
    std::size_t listed = bareListing(layout);
    std::vector<double> ours, bare;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        found = findRelatedFiles(bundle).size();
        ours.push_back(seconds(start));
        start = Clock::now();
        listed = bareListing(layout);
        bare.push_back(seconds(start));
    }
    std::printf(
        "%-24s ours %8.4f s   bare listing          %8.4f s   ratio %.2f  (target <= 1.30)  "
        "%zu found, %zu names listed\n",
        "findRelatedFiles", median(ours), median(bare), median(ours) / median(bare), found, listed);
    return 0;
}
