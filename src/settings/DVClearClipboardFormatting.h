#pragma once

class DVClearClipboardFormatting {
public:
    static DVClearClipboardFormatting& shared(); // created and loaded on first use
    void loadFromStore();

    bool isAutoClearClipboardFormattingEnabled = false;
};
