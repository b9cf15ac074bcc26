#include "x11/clipboard/ClipboardOwner.h"

#include "x11/support/X11Support.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace clip {

namespace {

constexpr const char* ChildVariable = "TOLVANE_CLIP_OWNER";

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// One line: "type=hex type=hex ..."
std::string encodeForms(const Forms& forms) {
    std::string line;
    for (const auto& [type, bytes] : forms)
        line += (line.empty() ? "" : " ") + hex(type) + "=" + hex(bytes);
    return line;
}

Forms decodeForms(const std::string& line) {
    Forms forms;
    std::istringstream in(line);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq != std::string::npos)
            forms.emplace_back(unhex(item.substr(0, eq)), unhex(item.substr(eq + 1)));
    }
    return forms;
}

void offer(const Forms& forms) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : forms)
        data->setData(QString::fromStdString(type), QByteArray::fromStdString(bytes));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

ClipboardOwner::ClipboardOwner(const Options& options) {
    QStringList env = QProcess::systemEnvironment();
    std::string description = std::string(options.hang ? "hang" : "offer") + "\n" +
                              hex(options.windowTitle) + "\n" + encodeForms(options.forms) + "\n" +
                              hex(options.windowClass);
    env << QString("%1=%2").arg(ChildVariable, QString::fromStdString(description));
    process_.setEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = options.executable.empty() ? QCoreApplication::applicationFilePath()
                                                       : QString::fromStdString(options.executable);
    process_.start(program, {"--gtest_filter=ClipChild.Owner"});
    ready_ = waitForLine("READY");
}

ClipboardOwner::~ClipboardOwner() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool ClipboardOwner::waitForLine(const std::string& wanted) {
    return fx::waitUntil(
               [&] {
                   buffer_ += process_.readAllStandardOutput().toStdString();
                   const auto at = buffer_.find(wanted + "\n");
                   if (at == std::string::npos)
                       return process_.state() == QProcess::NotRunning;
                   buffer_.erase(0, at + wanted.size() + 1);
                   return true;
               },
               15000) &&
           process_.state() != QProcess::NotRunning;
}

bool ClipboardOwner::copy(const Forms& forms) {
    process_.write(QByteArray::fromStdString(encodeForms(forms) + "\n"));
    return waitForLine("COPIED");
}

std::string runTool(const QString& program, const QStringList& arguments,
                    const std::string& input) {
    QProcess process;
    process.start(program, arguments);
    if (!input.empty())
        process.write(QByteArray::fromStdString(input));
    process.closeWriteChannel();
    std::string out;
    fx::waitUntil(
        [&] {
            out += process.readAllStandardOutput().toStdString();
            return process.state() == QProcess::NotRunning;
        },
        15000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    out += process.readAllStandardOutput().toStdString();
    return out;
}

QStringList offeredTypes() {
    const std::string out = runTool("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
    return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
}

std::string readByOtherProgram(const std::string& type) {
    return runTool("xclip", {"-selection", "clipboard", "-o", "-t", QString::fromStdString(type)});
}

Xclip::Xclip(const std::string& text, const std::string& type) {
    // In the foreground, so that it can be ended; it serves until another client takes over.
    process_.start("xclip",
                   {"-quiet", "-selection", "clipboard", "-i", "-t", QString::fromStdString(type)});
    process_.write(QByteArray::fromStdString(text));
    process_.closeWriteChannel();
}

Xclip::~Xclip() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

} // namespace clip

// Run as a child process by clip::ClipboardOwner: holds the clipboard until killed or orphaned,
// offering new forms for each line read on standard input.
TEST(ClipChild, Owner) {
    const char* description = std::getenv(clip::ChildVariable);
    if (!description)
        GTEST_SKIP() << "only run as a helper clipboard owner";
    std::istringstream in(description);
    std::string mode, title, forms, windowClass;
    std::getline(in, mode);
    std::getline(in, title);
    std::getline(in, forms);
    std::getline(in, windowClass);
    title = clip::unhex(title);
    windowClass = clip::unhex(windowClass);

    const pid_t parent = getppid();
    if (mode == "hang") {
        // A client that takes the clipboard and then never reads its requests.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char* name = "CLIPBOARD";
        auto* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        clip::say("READY");
        while (getppid() == parent)
            ::usleep(100000);
        xcb_disconnect(c);
        return;
    }

    std::unique_ptr<QWidget> window;
    if (!title.empty()) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QString::fromStdString(title));
        window->setGeometry(200, 200, 320, 200);
        window->show();
        if (!windowClass.empty()) {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            const std::string value = windowClass + '\0' + windowClass + '\0';
            xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                                static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()),
                                value.data());
            xcb_flush(x11->connection());
        }
        window->activateWindow();
        fx::waitUntil([&] { return window->isActiveWindow(); }, 5000);
    }
    clip::offer(clip::decodeForms(forms));
    clip::say("READY");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            clip::offer(clip::decodeForms(pending.substr(0, end)));
            pending.erase(0, end + 1);
            clip::say("COPIED");
        }
    });
    QTimer orphaned;
    QObject::connect(&orphaned, &QTimer::timeout, [parent] {
        if (getppid() != parent)
            QCoreApplication::quit();
    });
    orphaned.start(200);
    QCoreApplication::exec();
}
