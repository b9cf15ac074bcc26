// Opens a tray program's menu the way a desktop does, many times, and reports what each opening
// costs and what it leaves in memory. Two ways, by the tray protocol:
//   menu_host dbus OPENS PROGRAM [ARGS...]
//     owns org.kde.StatusNotifierWatcher on the session bus, starts PROGRAM, and plays the
//     panel: AboutToShow + GetLayout of the root at each opening, then of the submenus a
//     person opens most ("Uninstall Applications", "Clipboard" > "Blacklist Apps") where the
//     menu has them. Prints one line:
//       first_ms later_ms rows sub_ms sub_rows dirty10_kB dirtyN_kB
//     (later_ms and sub_ms are medians over the later openings; dirty is the program's
//     Private_Dirty after the 10th and after the last opening). MENU_HOST_ROOT_ONLY=1 opens
//     the root alone.
//   menu_host xembed OPENS X Y
//     clicks (XTest, right button) at X,Y, where the program's icon sits in an XEmbed tray, and
//     times the press to the menu window's mapping; Escape closes it. Prints:
//       first_ms later_ms
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long privateDirtyKb(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One row of a DBusMenu layout: its id, label and rows.
struct Row {
    int id = 0;
    QString label;
    bool hasSubmenu = false;
    std::vector<Row> children;

    const Row* child(const QString& text) const {
        for (const Row& row : children)
            if (row.label == text)
                return &row;
        return nullptr;
    }
    int count() const {
        int n = int(children.size());
        for (const Row& row : children)
            n += row.count();
        return n;
    }
};

Row readRow(const QDBusArgument& argument) {
    Row row;
    QVariantMap properties;
    argument.beginStructure();
    argument >> row.id >> properties;
    row.label = properties.value("label").toString();
    row.hasSubmenu = properties.value("children-display").toString() == "submenu";
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        row.children.push_back(readRow(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return row;
}

} // namespace

// The desktop's watcher: the item registers here, and the panel then talks to it.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items; }
    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
        const QString entry = serviceOrPath.startsWith(QLatin1Char('/'))
                                  ? message.service() + serviceOrPath
                                  : serviceOrPath;
        if (!items.contains(entry))
            items.append(entry);
        emit StatusNotifierItemRegistered(entry);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
};

namespace {

int runDbus(int opens, const QStringList& command) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "cannot own the watcher's name\n");
        return 1;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(command.value(0), command.mid(1));
    if (!program.waitForStarted(5000))
        return 1;
    QElapsedTimer waited;
    waited.start();
    while (watcher.items.isEmpty() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (watcher.items.isEmpty()) {
        std::fprintf(stderr, "the item never registered\n");
        return 1;
    }
    QString service = watcher.items.constFirst();
    QString itemPath = QStringLiteral("/StatusNotifierItem");
    if (const auto slash = service.indexOf(QLatin1Char('/')); slash > 0) {
        itemPath = service.mid(slash);
        service.truncate(slash);
    }
    const auto call = [&](const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Waiting answers the program's own questions to the watcher meanwhile.
        return bus.call(message, QDBus::BlockWithGui, 10000);
    };
    QDBusMessage menuReply = call(itemPath, "org.freedesktop.DBus.Properties", "Get",
                                  {"org.kde.StatusNotifierItem", "Menu"});
    const QString menuPath = menuReply.arguments()
                                 .value(0)
                                 .value<QDBusVariant>()
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();
    if (menuPath.isEmpty()) {
        std::fprintf(stderr, "the item exports no menu\n");
        return 1;
    }
    const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
    // A settled program: start-up work done before the first opening.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // AboutToShow + GetLayout of one menu, timed; the rows read.
    const auto openMenu = [&](int id, Row& rows) {
        QElapsedTimer timer;
        timer.start();
        call(menuPath, menuInterface, "AboutToShow", {id});
        const QDBusMessage layout =
            call(menuPath, menuInterface, "GetLayout", {id, -1, QStringList()});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (layout.arguments().size() >= 2)
            rows = readRow(layout.arguments().at(1).value<QDBusArgument>());
        return ms;
    };
    const auto event = [&](int id, const QString& name) {
        call(menuPath, menuInterface, "Event",
             {id, name, QVariant::fromValue(QDBusVariant(QVariant(QString()))), 0u});
    };

    double first = 0;
    int rows = 0, subRows = 0;
    long dirty10 = -1;
    std::vector<double> later, submenus;
    for (int i = 0; i < opens; ++i) {
        Row root;
        const double ms = openMenu(0, root);
        event(0, "opened");
        if (i == 0) {
            first = ms;
            rows = root.count();
        } else {
            later.push_back(ms);
        }
        int opened = 0;
        double subMs = 0;
        // MENU_HOST_ROOT_ONLY=1: the root alone, as a person who opens no submenu.
        static const bool rootOnly = qEnvironmentVariableIntValue("MENU_HOST_ROOT_ONLY") > 0;
        if (rootOnly) {
        } else if (const Row* uninstall = root.child("Uninstall Applications")) {
            Row shown;
            subMs += openMenu(uninstall->id, shown);
            opened += shown.count();
        }
        if (const Row* clipboard = rootOnly ? nullptr : root.child("Clipboard")) {
            Row shown;
            openMenu(clipboard->id, shown);
            if (const Row* blacklist = shown.child("Blacklist Apps")) {
                Row apps;
                openMenu(blacklist->id, apps);
                opened += apps.count();
            }
        }
        if (opened) {
            submenus.push_back(subMs);
            subRows = opened;
        }
        event(0, "closed");
        if (i == 9)
            dirty10 = privateDirtyKb(program.processId());
        // MENU_HOST_TRACE=N: the private dirty memory every N openings, on the error stream.
        if (const int every = qEnvironmentVariableIntValue("MENU_HOST_TRACE");
            every > 0 && (i + 1) % every == 0)
            std::fprintf(stderr, "opening %d: %ld kB\n", i + 1,
                         privateDirtyKb(program.processId()));
    }
    // Whatever the program does after a close has had its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long dirtyN = privateDirtyKb(program.processId());
    std::printf("%.2f %.2f %d %.2f %d %ld %ld\n", first, median(later), rows, median(submenus),
                subRows, dirty10, dirtyN);
    program.terminate();
    if (!program.waitForFinished(3000))
        program.kill();
    return 0;
}

int runXembed(int opens, int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Waits for a mapped (or unmapped) override-redirect window: the menu.
    const auto waitFor = [&](uint8_t type, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const uint8_t got = e->response_type & 0x7F;
            bool hit = false;
            if (got == XCB_MAP_NOTIFY && type == XCB_MAP_NOTIFY)
                hit = reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
            if (got == XCB_UNMAP_NOTIFY && type == XCB_UNMAP_NOTIFY)
                hit = true;
            std::free(e);
            if (hit)
                return true;
        }
        return false;
    };
    constexpr uint8_t escape = 9; // the Escape key's code on the server's standard keymap
    std::vector<double> times;
    for (int i = 0; i < opens; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        if (!waitFor(XCB_MAP_NOTIFY, 5000)) {
            std::fprintf(stderr, "no menu mapped at opening %d\n", i + 1);
            return 1;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_test_fake_input(c, XCB_KEY_PRESS, escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        waitFor(XCB_UNMAP_NOTIFY, 2000);
        // Two clicks closer than this reach Qt as a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
    }
    const double first = times.front();
    times.erase(times.begin());
    std::printf("%.2f %.2f\n", first, median(times));
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "dbus")
        return runDbus(args[2].toInt(), args.mid(3));
    if (args.size() >= 5 && args[1] == "xembed")
        return runXembed(args[2].toInt(), args[3].toInt(), args[4].toInt());
    std::fprintf(stderr, "usage: menu_host dbus OPENS PROGRAM [ARGS...]\n"
                         "       menu_host xembed OPENS X Y\n");
    return 2;
}

#include "menu_host.moc"
