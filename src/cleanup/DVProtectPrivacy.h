#pragma once

// The privacy cleanup model: which browsers are installed. Detection comes with the privacy
// cleanup feature; until then both flags stay false.
class DVProtectPrivacy {
public:
    bool isSafariPresent = false;
    bool isChromePresent = false;
};
