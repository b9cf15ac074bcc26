#pragma once

#include <string>

namespace testing_support {

// A fresh folder under $TMPDIR, removed with everything in it (links not followed) at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Small fixture helpers; parent folders are created as needed.
    std::string writeFile(const std::string& relative, const std::string& contents) const;
    std::string writeFileOfSize(const std::string& relative, std::size_t bytes) const;
    std::string makeDir(const std::string& relative) const;
    std::string makeSymlink(const std::string& relative, const std::string& target) const;

private:
    std::string path_;
};

// Every regular file, folder and link below root with its contents (or link target), for
// comparing a tree before and after an operation.
std::string snapshotTree(const std::string& root);

} // namespace testing_support
