#pragma once

#include <string>

// The four addresses the menu's links open, from the build settings.
namespace links {

// The maker's home page: the root of the maker's web site.
std::string makerHomePage();
// The FAQ section of the maker's help centre.
std::string helpCentreFaq();
// The privacy-policy page on the maker's web site.
std::string privacyPolicy();
// Where the program is rated: its store page, or on the freedesktop layout its page in the
// desktop's software centre.
std::string storePage();

// True when address reads as an absolute address: a scheme, a colon and the rest, without
// spaces or control characters.
bool isParsableAddress(const std::string& address);

} // namespace links
