#pragma once

#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <string>

namespace wl {

// A sway of one test, which the test may kill: started beside the session's compositors, in the
// same runtime folder, as the compositor's user when the test runs as root (sway refuses root),
// with a socket and an IPC socket of its own. Headless with one 640x480 output, or nested: a
// client of the session's sway whose `outputs` are windows there (closing one unplugs it, which
// a headless output cannot be).
class PrivateSway {
public:
    enum class Backend { Headless, Nested };
    explicit PrivateSway(Backend backend = Backend::Headless, int outputs = 1);
    ~PrivateSway();
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;

    // Answering on its socket.
    bool started() const { return !socket_.empty(); }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    // WAYLAND_DISPLAY of it ("wayland-3").
    const std::string& socket() const { return socket_; }
    // A command over its IPC; true when it carried it out.
    bool command(const QStringList& arguments);
    // A screenshot of its outputs (grim); null when it cannot be taken.
    QImage screenshot();
    // Ends it at once, as a crash of the compositor does (no goodbye to its clients).
    void kill();

private:
    testing_support::TempDir dir_;
    QProcess process_;
    std::string socket_;
    std::string ipc_;
};

} // namespace wl
