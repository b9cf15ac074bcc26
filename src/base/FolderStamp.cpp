#include "base/FolderStamp.h"

#include <ctime>
#include <sys/stat.h>

namespace platform {

std::optional<FolderStamp> folderStamp(const std::string& folder) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    FolderStamp stamp;
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap (-Wrestrict) in a chain of
    // string additions.
    for (const auto number :
         {static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
          static_cast<long long>(st.st_ino)}) {
        stamp.text += ':';
        stamp.text += std::to_string(number);
    }
    stamp.recentlyChanged = st.st_mtim.tv_sec + 2 >= std::time(nullptr);
    return stamp;
}

} // namespace platform
