#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pieces that the binary and the XML property-list code share.
namespace platform::plist::text {

// Seconds from 1970-01-01 to 2001-01-01, where stored dates count from.
inline constexpr double kReferenceDateOffset = 978307200.0;

// Well-formed UTF-8 without NUL: each offending byte becomes U+FFFD, everything around it stays.
std::string storableText(std::string_view text);
// Whether seconds since 2001 name a moment from year 1 to year 9999.
bool isStorableDate(double sinceReferenceDate);
// "2026-01-01T00:00:00Z", with a fraction of a second when there is one.
std::string isoDate(double sinceReferenceDate);
// The reverse; absent for anything else or outside the storable years.
std::optional<double> parseIsoDate(std::string_view text);

} // namespace platform::plist::text
