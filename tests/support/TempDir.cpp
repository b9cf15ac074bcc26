#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvane-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable again so a test that removed permissions still cleans up.
    for (auto it = fs::recursive_directory_iterator(
             path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::writeFile(const std::string& relative, const std::string& contents) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p.string();
}

std::string TempDir::writeFileOfSize(const std::string& relative, std::size_t bytes) const {
    return writeFile(relative, std::string(bytes, 'x'));
}

std::string TempDir::makeDir(const std::string& relative) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p);
    return p.string();
}

std::string TempDir::makeSymlink(const std::string& relative, const std::string& target) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p.string();
}

std::string snapshotTree(const std::string& root) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = fs::relative(it->path(), root, ec).string();
        if (it->is_symlink()) {
            entries[rel] = "link -> " + fs::read_symlink(it->path(), ec).string();
        } else if (it->is_directory()) {
            entries[rel] = "dir";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream data;
            data << in.rdbuf();
            entries[rel] = "file " + data.str();
        }
    }
    std::string out;
    for (auto& [k, v] : entries)
        out += k + ": " + v + "\n";
    return out;
}

} // namespace testing_support
