#pragma once

#include <map>
#include <optional>
#include <string>

// The key/value pairs of a localised strings file: the old text form ("key" = "value";) in
// UTF-8 or UTF-16 (with or without a byte-order mark), or a binary or XML property list.
// Parsing is forgiving: a damaged pair is skipped and the rest is still read. Absent only when
// nothing could be read at all.
std::optional<std::map<std::string, std::string>> parseStringsFile(const std::string& bytes);
