#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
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
    std::optional<std::string> string() override;
    bool hasRichText() override;
    bool isMarkedSecret() override;
    void clearContents() override;
    void setString(const std::string& text) override;

    // The longest wait for another program's answer about one change.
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
    std::chrono::milliseconds ownerTimeout_{1000};
};

} // namespace platform::qtbackend
