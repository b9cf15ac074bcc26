// Another X client holding the clipboard, for the X11 clipboard tests. Offers the forms it is
// given through Qt, optionally with a window of its own in front, prints "READY" once it holds
// the clipboard, then offers new forms for each line read on standard input and prints
// "COPIED" for each. It serves until it is killed or its parent ends.
//   tolvane_test_clipboard_owner offer TITLE WM_CLASS FORMS   (an empty TITLE: no window)
//   tolvane_test_clipboard_owner hang                         (owns it and never answers)
#include "support/ParentDeath.h"
#include "x11/clipboard/ClipboardForms.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void offer(const clip::Forms& forms) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : forms)
        data->setData(QString::fromStdString(type), QByteArray::fromStdString(bytes));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A client that takes the clipboard and then never reads its requests.
int hang() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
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
    say("READY");
    while (true)
        ::pause();
}

std::unique_ptr<QWidget> frontWindow(const std::string& title, const std::string& windowClass) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromStdString(title));
    window->setGeometry(200, 200, 320, 200);
    window->show();
    if (!windowClass.empty()) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::string value = windowClass + '\0' + windowClass + '\0';
        xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()), value.data());
        xcb_flush(x11->connection());
    }
    window->activateWindow();
    fx::waitUntil([&] { return window->isActiveWindow(); }, 5000);
    return window;
}

} // namespace

int main(int argc, char** argv) {
    testing_support::endWithParent();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hang")
        return hang();
    if (mode != "offer" || argc != 5) {
        std::fprintf(stderr, "usage: %s offer TITLE WM_CLASS FORMS | hang\n", argv[0]);
        return 64;
    }
    const std::string title = argv[2], windowClass = argv[3], forms = argv[4];
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    if (!title.empty())
        window = frontWindow(title, windowClass);
    offer(clip::decodeForms(forms));
    say("READY");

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
            offer(clip::decodeForms(pending.substr(0, end)));
            pending.erase(0, end + 1);
            say("COPIED");
        }
    });
    return QApplication::exec();
}
