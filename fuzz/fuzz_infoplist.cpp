// A bundle's Info.plist as the bundle's describer meets it.
#include "layout/ApplicationDescription.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string bundle = [] {
        char pattern[] = "/tmp/tolvane-fuzz-bundle-XXXXXX";
        std::string b = std::string(mkdtemp(pattern)) + "/A.app";
        mkdir(b.c_str(), 0700);
        mkdir((b + "/Contents").c_str(), 0700);
        return b;
    }();
    if (FILE* f = std::fopen((bundle + "/Contents/Info.plist").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    platform::describeBundle(bundle);
    return 0;
}
