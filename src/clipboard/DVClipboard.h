#pragma once

#include <string>
#include <vector>

// The clipboard history model. Its store and menu come with the clipboard feature; until then it
// holds only its initial state.
class DVClipboard {
public:
    std::vector<std::string> clipboardContent;
    std::vector<std::string> blacklistedApplications;
    int clipboardSize = 20;
    bool isClipboardEnabled = false;
};
