// The preferences store opening whatever file it finds, then writing.
#include "platform/UserDefaults.h"

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tolvane-fuzz-store-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string file = folder + "/com.drevalo.Tolvane.plist";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    {
        platform::UserDefaults store(file);
        store.boolForKey("FocusModeEnabled");
        store.setBool(true, "FocusModeEnabled");
    }
    // The store may have kept the file aside under another name: start each run empty.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                unlinkat(dirfd(dir), e->d_name, 0);
        closedir(dir);
    }
    return 0;
}
