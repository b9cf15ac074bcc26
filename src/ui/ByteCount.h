#pragma once

#include <cstdint>
#include <string>

// A byte count as a short text in decimal units (1 KB = 1000 bytes): "Zero KB", "1 byte",
// "999 bytes", "12 KB", "1.5 MB", "2.25 GB". Kilobytes are whole, megabytes carry one decimal,
// larger units two; trailing zeros are dropped. A negative count reads like its magnitude
// with a leading "-".
std::string formatByteCount(std::int64_t bytes);
