#pragma once

#include "support/EventWait.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>

// Helpers of the Wayland tier: the compositors of scripts/wayland-session.sh (a headless sway on
// WAYLAND_DISPLAY with its IPC on SWAYSOCK, and a headless weston on TOLVANE_WESTON_DISPLAY).
namespace wl {

bool haveSway();
bool haveWeston();
std::string westonDisplay();

// Polls a condition, running the event loop, until it holds or the deadline passes.
using testing_support::waitUntil;

// The whole of a file, empty when it cannot be read.
std::string fileText(const std::string& path);
// Runs the event loop for a moment (a negative check).
void settle(int milliseconds = 300);

// Runs a program to its end; its standard output.
std::string run(const QString& program, const QStringList& arguments);
// A command to sway over its IPC (`swaymsg`); true when sway carried it out.
bool sway(const QStringList& command);
// A screenshot of the whole sway desktop, taken by grim.
QImage screenshot();

// Ids of the sway windows (application windows, tiled or floating) of one process.
std::vector<long> swayWindowsOf(qint64 pid);
// Every sway window, one line each (for failure messages).
std::string swayWindows();

// A process of the test, ended (terminated, then killed) when dropped.
class Child {
public:
    Child(const QString& program, const QStringList& arguments,
          const std::map<QString, QString>& environment = {});
    ~Child();
    QProcess& process() { return process_; }
    bool running() const { return process_.state() == QProcess::Running; }
    // Terminates it and waits; the log it wrote.
    std::string stop();

private:
    QProcess process_;
};

// The white window of another application (app_id "org.tolvane.test.WhiteClient"), run by this
// test program in a child; every press it gets is a line of `pressLog`.
std::unique_ptr<Child> startWhiteClient(const std::string& pressLog);
// A copy by another application offering each type with its bytes; `silent` answers no read.
std::unique_ptr<Child> startCopier(const std::map<std::string, std::string>& types,
                                   bool silent = false);
inline constexpr const char* whiteClientAppId = "org.tolvane.test.WhiteClient";

// The real program with a preferences file the test filled, on the given compositor. The
// welcome is taken as seen.
std::unique_ptr<Child> startProgram(testing_support::TempDir& dir,
                                    const std::map<std::string, bool>& bools,
                                    const std::map<std::string, std::string>& strings,
                                    const std::string& waylandDisplay);
// The stored preferences of a program started in `dir`.
bool storedBool(testing_support::TempDir& dir, const std::string& key);

} // namespace wl
