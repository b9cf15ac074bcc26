#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace platform::qtbackend {

class SelectionReader;

// The clipboard through QClipboard (on X11 the CLIPBOARD selection). The change count follows
// Qt's change signal, so reading it costs nothing. A clear is made on the next turn of the event
// loop (or before the next read), so that a clear followed by a text is one change. What another
// program offers is read at most once per change, on a connection of its own and with a deadline:
// an owner that does not answer costs one wait, and every later question about that change is
// answered empty at once.
class QtPasteboard : public Pasteboard {
public:
    QtPasteboard();
    ~QtPasteboard() override;

    long changeCount() const override;
    // Qt learns of another program's copy from the X server (XFixes) and of the program's own at
    // once, so every change is told; on other platforms the caller polls.
    bool setChangeHandler(std::function<void()> handler) override;
    std::optional<std::string> string() override;
    bool hasRichText() override;
    bool isMarkedSecret() override;
    void clearContents() override;
    void setString(const std::string& text) override;

    // The longest wait for another program's answers about one change, all its forms and
    // pieces together: the program's windows, menus and effects wait that long at most.
    void setOwnerTimeout(std::chrono::milliseconds timeout) { ownerTimeout_ = timeout; }
    // Requests sent to other programs so far (none while the program owns the clipboard).
    std::size_t ownerRequests() const;

private:
    struct Snapshot;
    // The text the program put on the clipboard, and the change count it made.
    struct Own {
        long count = 0;
        std::string text;
    };
    // What is known of the current change; withText asks the owner for the text too, when
    // the list of its forms is still to be asked.
    Snapshot& current(bool withText);
    void readLocal(Snapshot& s);
    void finishClear();

    std::unique_ptr<QObject> context_;
    std::shared_ptr<long> count_;
    std::unique_ptr<SelectionReader> reader_;
    std::unique_ptr<Snapshot> snapshot_;
    std::optional<Own> own_;
    bool clearPending_ = false;
    bool notifies_ = false;
    std::function<void()> changed_;
    std::chrono::milliseconds ownerTimeout_{100};
};

} // namespace platform::qtbackend
