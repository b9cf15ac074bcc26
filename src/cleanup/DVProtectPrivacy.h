#pragma once

#include <string>

// The privacy cleanup model: which browsers are installed, and the cleaners. Each cleaner runs
// the installed system layout's steps of the same name; failures inside are silent.
class DVProtectPrivacy {
public:
    bool isFirefoxPresent = false;
    bool isChromePresent = false;

    // Sets the two flags from the installed applications, once, at start.
    void detectInstalledBrowsers();

    void clearFirefoxData();
    void clearChromeData();
    void clearSafariData();
    void clearDownloadHistory();
    void clearMailDownloads();
    void clearPreviewData();
    void clearQuickTimeData();
};
