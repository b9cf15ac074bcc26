#pragma once

class DVClearClipboardFormatting {
public:
    static DVClearClipboardFormatting& shared(); // created on first use
    DVClearClipboardFormatting();                // loads from the store
    void loadFromStore();

    bool isAutoClearClipboardFormattingEnabled = false;
};
