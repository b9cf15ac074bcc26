#pragma once

// Helpers of the clipboard X11 tests: other programs that own the clipboard.

#include "x11/clipboard/ClipboardForms.h"

#include <QProcess>
#include <QStringList>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace clip {

// Another X client holding the clipboard: the clipboard owner helper program, offering the given
// forms through Qt, optionally with a window of its own in front. `executable` runs another
// copy of that program (for an application bundle of a fixture).
class ClipboardOwner {
public:
    struct Options {
        Forms forms;
        std::string windowTitle; // empty: no window
        std::string windowClass; // the window's WM_CLASS, when not empty
        std::string executable;  // empty: this program
        bool hang = false;       // owns the clipboard and never answers a request
    };
    explicit ClipboardOwner(const Options& options);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // True once the owner holds the clipboard (and shows its window when it has one).
    bool ready() const { return ready_; }
    long pid() const { return process_.processId(); }
    // Offers new forms; true when the owner confirms it took the clipboard again.
    bool copy(const Forms& forms);

private:
    bool waitForLine(const std::string& line);
    QProcess process_;
    std::string buffer_;
    bool ready_ = false;
};

// Starts a tool without waiting for it (waiting while the program owns the clipboard would
// deadlock), then runs the event loop until it ends; its standard output.
std::string runTool(const QString& program, const QStringList& arguments,
                    const std::string& input = {});

// The forms the clipboard's owner offers, as another program sees them.
QStringList offeredTypes();
// The clipboard's text as another program reads it.
std::string readByOtherProgram(const std::string& type = "UTF8_STRING");

// `xclip` holding a text on the clipboard until it loses it or is destroyed.
class Xclip {
public:
    explicit Xclip(const std::string& text, const std::string& type = "UTF8_STRING");
    ~Xclip();

private:
    QProcess process_;
};

} // namespace clip
