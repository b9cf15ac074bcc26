#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The system clipboard as the program sees it: a change count and a plain-text view.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Grows by one at every change of the clipboard's owner or contents, by any process,
    // the program itself included. Reading it never asks another process.
    virtual long changeCount() const = 0;
    // Asks to be told of every change on the main thread, right after changeCount has grown;
    // an empty handler ends it. True when the backend learns of changes by itself (from the
    // display server), so that a caller need not look at changeCount while none is told; false
    // when it cannot, and the handler is never called.
    virtual bool setChangeHandler(std::function<void()> handler) {
        (void)handler;
        return false;
    }
    // The clipboard's plain text; absent when it holds none.
    virtual std::optional<std::string> string() = 0;
    // Whether the clipboard holds formatted text (HTML or RTF) beside or instead of plain text.
    virtual bool hasRichText() = 0;
    // Whether the copy's source marks it as a secret that no history may keep.
    virtual bool isMarkedSecret() = 0;
    // Empties the clipboard; the program becomes its owner.
    virtual void clearContents() = 0;
    // Puts plain text on the clipboard as its only content.
    virtual void setString(const std::string& text) = 0;
};

} // namespace platform
