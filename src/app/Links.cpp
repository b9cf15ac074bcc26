#include "app/AppDelegate.h"
#include "app/DesktopAnswers.h"
#include "app/LinkAddresses.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <cctype>

// The build settings; these are the values of a build that sets none.
#ifndef TOLVANE_MAKER_SITE
#define TOLVANE_MAKER_SITE "https://www.drevalo.com"
#endif
#ifndef TOLVANE_HELP_CENTRE
#define TOLVANE_HELP_CENTRE "https://help.drevalo.com"
#endif
#ifndef TOLVANE_HELP_SECTION
#define TOLVANE_HELP_SECTION "360003141592"
#endif
#ifndef TOLVANE_STORE_HOST
#define TOLVANE_STORE_HOST "apps.apple.com"
#endif
#ifndef TOLVANE_STORE_ID
#define TOLVANE_STORE_ID "0000000000"
#endif
#ifndef TOLVANE_SOFTWARE_CENTRE_PAGE
#define TOLVANE_SOFTWARE_CENTRE_PAGE "appstream://com.drevalo.Tolvane"
#endif

namespace links {

namespace {
std::string withoutTrailingSlash(std::string address) {
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}
} // namespace

std::string makerHomePage() {
    return withoutTrailingSlash(TOLVANE_MAKER_SITE) + "/";
}

std::string helpCentreFaq() {
    return withoutTrailingSlash(TOLVANE_HELP_CENTRE) + "/hc/en-us/sections/" +
           TOLVANE_HELP_SECTION + "-FAQ-Frequently-Asked-Questions-";
}

std::string privacyPolicy() {
    return withoutTrailingSlash(TOLVANE_MAKER_SITE) + "/macos/kestrove-menu/privacy-policy.html";
}

std::string storePage() {
    if (platform::Platform::current().locations.ratingPage ==
        platform::SystemLayout::RatingPage::SoftwareCentre)
        return TOLVANE_SOFTWARE_CENTRE_PAGE;
    return std::string("macappstore://") + TOLVANE_STORE_HOST + "/app/id" + TOLVANE_STORE_ID +
           "?mt=12";
}

bool isParsableAddress(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
        return false;
    if (!std::isalpha(static_cast<unsigned char>(address[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace links

void AppDelegate::openURLString(const std::string& address) {
    if (!links::isParsableAddress(address))
        return;
    // A link that nothing on the desktop opens is said so: a silent click looks broken.
    desktop::openAddress(address);
}

void AppDelegate::visitDrevalo(platform::MenuItem&) {
    openURLString(links::makerHomePage());
}

void AppDelegate::openTolvaneHelp(platform::MenuItem&) {
    openURLString(links::helpCentreFaq());
}

void AppDelegate::openPrivacyPolicy(platform::MenuItem&) {
    openURLString(links::privacyPolicy());
}

void AppDelegate::rateOnAppStore(platform::MenuItem&) {
    openURLString(links::storePage());
}
