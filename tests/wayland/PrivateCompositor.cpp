#include "wayland/PrivateCompositor.h"

#include "wayland/WaylandSupport.h"

#include <QFile>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace wl {

PrivateSway::PrivateSway(Backend backend, int outputs) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !haveSway())
        return;
    // sway tells its socket names to what it starts; the compositor's user writes them here.
    ::chmod(dir_.path().c_str(), 0777);
    const std::string names = dir_ / "names";
    const std::string config = dir_ / "sway.conf";
    {
        std::ofstream out(config);
        out << "xwayland disable\n"
            << "default_border none\n";
        if (backend == Backend::Headless)
            out << "output HEADLESS-1 resolution 640x480 position 0 0\n";
        out << "exec sh -c 'echo \"$WAYLAND_DISPLAY $SWAYSOCK\" > " << names << ".part && mv "
            << names << ".part " << names << "'\n";
    }
    QStringList argv;
    if (getuid() == 0)
        argv << "setpriv"
             << "--reuid=nobody"
             << "--regid=nogroup"
             << "--clear-groups";
    argv << "env" << QString("HOME=%1").arg(runtime) << QString("XDG_RUNTIME_DIR=%1").arg(runtime)
         << "WLR_RENDERER=pixman"
         << "WLR_LIBINPUT_NO_DEVICES=1";
    if (backend == Backend::Headless) {
        argv << "WLR_BACKENDS=headless";
    } else {
        // Windows on the session's sway, one per output.
        argv << "WLR_BACKENDS=wayland" << QString("WLR_WL_OUTPUTS=%1").arg(outputs)
             << QString("WAYLAND_DISPLAY=%1").arg(std::getenv("WAYLAND_DISPLAY"));
    }
    argv << "sway"
         << "-c" << QString::fromStdString(config);
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(argv.takeFirst(), argv);
    if (!process_.waitForStarted(10000))
        return;
    if (!waitUntil([&] { return QFile::exists(QString::fromStdString(names)); }, 15000))
        return;
    std::ifstream in(names);
    in >> socket_ >> ipc_;
    if (backend == Backend::Headless)
        for (int i = 1; i < outputs; ++i)
            command({"create_output"});
}

PrivateSway::~PrivateSway() {
    if (running())
        kill();
    // A killed compositor leaves its sockets behind; the next one may take the same names.
    const std::string runtime =
        std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    if (!runtime.empty() && !socket_.empty()) {
        ::unlink((runtime + "/" + socket_).c_str());
        ::unlink((runtime + "/" + socket_ + ".lock").c_str());
    }
    if (!ipc_.empty())
        ::unlink(ipc_.c_str());
}

bool PrivateSway::command(const QStringList& arguments) {
    if (ipc_.empty())
        return false;
    const std::string reply =
        run("swaymsg", QStringList{"-s", QString::fromStdString(ipc_)} + arguments);
    return reply.find("\"success\": true") != std::string::npos;
}

QImage PrivateSway::screenshot() {
    testing_support::TempDir shots;
    const std::string file = shots / "screen.png";
    QProcess grim;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DISPLAY", QString::fromStdString(socket_));
    grim.setProcessEnvironment(env);
    grim.start("grim", {QString::fromStdString(file)});
    if (!grim.waitForFinished(20000))
        grim.kill();
    return QImage(QString::fromStdString(file));
}

void PrivateSway::kill() {
    if (!running())
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
}

} // namespace wl
