// The program's side of the status-notifier tray test, run by it on its private bus where its
// watcher waits: the program with the real tray, and the desktop's host beside it, which reads
// the menu the way a desktop that draws it does.
#include "app/AppDelegate.h"
#include "app/MenuRows.h"
#include "cleanup/DVDiskUtility.h"
#include "clipboard/DVClipboard.h"
#include "layout/ApplicationEntries.h"
#include "platform/qt/QtStatusItem.h"
#include "settings/DVTintScreen.h"
#include "support/ParentDeath.h"
#include "support/TestPlatform.h"
#include "uninstaller/DVUninstaller.h"
#include "uninstaller/UninstalledApp.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static void registerTrayResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const bool endsWithParent = (testing_support::endWithParent(), true);

} // namespace

// Signals the host hears from the item, in order.
class SignalLog : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString member;
        QVariantList arguments;
    };
    std::vector<Entry> entries;

public slots:
    void record(const QDBusMessage& message) {
        entries.push_back({message.member(), message.arguments()});
    }
};

namespace {

// One row of a DBusMenu layout.
struct Row {
    int id = 0;
    QVariantMap properties;
    std::vector<Row> children;

    QString label() const { return properties.value("label").toString(); }
    bool isSeparator() const { return properties.value("type").toString() == "separator"; }
    bool isEnabled() const { return properties.value("enabled", true).toBool(); }
    int toggleState() const { return properties.value("toggle-state", 0).toInt(); }
    // The row reached through the given labels, or nullptr.
    const Row* find(std::initializer_list<QString> labels) const {
        const Row* row = this;
        for (const QString& text : labels) {
            const Row* next = nullptr;
            for (const Row& child : row->children)
                if (!next && child.label() == text)
                    next = &child;
            if (!next)
                return nullptr;
            row = next;
        }
        return row;
    }
};

Row readRow(const QDBusArgument& argument) {
    Row row;
    argument.beginStructure();
    argument >> row.id >> row.properties;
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

const std::vector<QString> expectedRootLabels = {"Free Disk Space",
                                                 "Protect Privacy",
                                                 "Uninstall Applications",
                                                 "",
                                                 "Focus Mode",
                                                 "Tint Screen",
                                                 "",
                                                 "Hide Desktop Icons",
                                                 "Highlight Mouse Cursor",
                                                 "Prevent Sleep",
                                                 "",
                                                 "Clipboard",
                                                 "Clear Clipboard Formatting",
                                                 "-",
                                                 "Preferences",
                                                 "-",
                                                 "Tolvane Help",
                                                 "Privacy Policy",
                                                 "Rate on App Store",
                                                 "Visit Drevalo",
                                                 "Quit"};

// The root rows as a host shows them: separators as "-", every row enabled.
std::vector<QString> rootLabels(const Row& root) {
    std::vector<QString> labels;
    for (const Row& row : root.children)
        labels.push_back(row.isSeparator() ? QStringLiteral("-")
                         : row.isEnabled() ? row.label()
                                           : row.label() + " (disabled)");
    return labels;
}

} // namespace

// One entry of a DBusMenu EventGroup call: (isvu).
struct MenuEvent {
    int id = 0;
    QString name;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(MenuEvent)

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.name << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.name >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

namespace {

// The desktop's host, on a connection of its own. Every call waits with a deadline while the
// program's side keeps running in this same event loop.
class Host {
public:
    explicit Host(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Finds the item through the watcher, as a host does at start.
    bool find() {
        QStringList items;
        if (!fx::waitUntil([&] {
                items = property(watcherService, watcherPath, watcherService,
                                 "RegisteredStatusNotifierItems")
                            .toStringList();
                return !items.isEmpty();
            }))
            return false;
        service_ = items.constFirst();
        if (const auto slash = service_.indexOf(QLatin1Char('/')); slash > 0) {
            path_ = service_.mid(slash);
            service_.truncate(slash);
        }
        for (const char* member : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            bus_.connect(service_, "/MenuBar", menuInterface, member, &signals_,
                         SLOT(record(QDBusMessage)));
        return true;
    }

    QVariant itemProperty(const QString& name) {
        return property(service_, path_, itemInterface, name);
    }
    QDBusMessage callItem(const QString& method, const QVariantList& arguments) {
        return call(service_, path_, itemInterface, method, arguments);
    }

    // At least one icon size with something drawn in it.
    bool hasDrawnIcon() {
        const QDBusMessage reply = call(service_, path_, "org.freedesktop.DBus.Properties", "Get",
                                        {itemInterface, QStringLiteral("IconPixmap")});
        if (reply.arguments().isEmpty())
            return false;
        const auto pixmaps =
            reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
        bool drawn = false;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0, height = 0;
            QByteArray argb; // big-endian ARGB32
            pixmaps.beginStructure();
            pixmaps >> width >> height >> argb;
            pixmaps.endStructure();
            for (qsizetype i = 0; width > 0 && i + 3 < argb.size(); i += 4)
                drawn = drawn || argb[i] != 0;
        }
        pixmaps.endArray();
        return drawn;
    }

    // What a host does to show the menu: ask for it to be brought up to date, read it whole,
    // tell the item it is open.
    Row open(bool grouped) {
        signals_.entries.clear();
        openSubmenu(0, grouped);
        const Row root = layout(0);
        event(0, "opened", grouped);
        return root;
    }

    void openSubmenu(int id, bool grouped) {
        const QDBusMessage reply =
            grouped ? menu("AboutToShowGroup", {QVariant::fromValue(QList<int>{id})})
                    : menu("AboutToShow", {id});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    Row layout(int id) {
        const QDBusMessage reply = menu("GetLayout", {id, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() < 2)
            return Row{};
        return readRow(reply.arguments().at(1).value<QDBusArgument>());
    }

    void event(int id, const QString& name, bool grouped) {
        MenuEvent event;
        event.id = id;
        event.name = name;
        event.data = QDBusVariant(QVariant(QString()));
        QDBusMessage reply;
        if (grouped)
            reply = menu("EventGroup", {QVariant::fromValue(QList<MenuEvent>{event})});
        else
            reply = menu("Event", {id, name, QVariant::fromValue(event.data), 0u});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name.toStdString() << ": " << reply.errorMessage().toStdString();
    }

    // A submenu as a panel shows it: asked to be brought up to date, then read.
    Row openSubmenuRows(int id, bool grouped) {
        openSubmenu(id, grouped);
        return layout(id);
    }

    // The rows with every submenu below them opened and read in turn, as a person who opens
    // each of them in the panel sees them.
    Row expand(Row row, bool grouped) {
        for (Row& child : row.children)
            if (child.properties.value("children-display").toString() == "submenu")
                // The layout of a submenu carries its rows, not the row that holds it.
                child.children = expand(openSubmenuRows(child.id, grouped), grouped).children;
        return row;
    }

    // The rows whose properties the item announced as changed since the last opening began.
    std::vector<int> changedRows() const {
        std::vector<int> ids;
        for (const auto& entry : signals_.entries) {
            if (entry.member != "ItemsPropertiesUpdated" || entry.arguments.isEmpty())
                continue;
            const QDBusArgument updated = entry.arguments.at(0).value<QDBusArgument>();
            updated.beginArray();
            while (!updated.atEnd()) {
                int id = 0;
                QVariantMap properties;
                updated.beginStructure();
                updated >> id >> properties;
                updated.endStructure();
                ids.push_back(id);
            }
            updated.endArray();
        }
        return ids;
    }

    // Whether the item announced a new layout of its root since the last opening began.
    bool sawLayoutUpdate() const {
        for (const auto& entry : signals_.entries)
            if (entry.member == "LayoutUpdated" && entry.arguments.value(1).toInt() == 0)
                return true;
        return false;
    }

private:
    QDBusMessage menu(const QString& method, const QVariantList& arguments) {
        return call(service_, "/MenuBar", menuInterface, method, arguments);
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message, 4000);
        // The item answers in this same event loop: run it until the reply is in.
        if (!pending.isFinished()) {
            QEventLoop loop;
            QDBusPendingCallWatcher watcher(pending);
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop,
                             &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return pending.isFinished() ? pending.reply() : QDBusMessage();
    }

    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name) {
        const QDBusMessage reply =
            call(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QDBusConnection bus_;
    QString service_;
    QString path_ = QStringLiteral("/StatusNotifierItem");
    SignalLog signals_;
};

TEST(shell_sni, ProgramSide) {
    registerTrayResources();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<QList<MenuEvent>>();
    auto t = testing_support::makeTestPlatform();
    const auto scriptedBar = t.platform->statusBar; // t.statusBar still refers to it
    t.platform->statusBar = std::make_shared<platform::qtbackend::QtStatusBar>();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* item = dynamic_cast<platform::qtbackend::QtStatusItem*>(delegate.statusItem.get());
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->hostRendersMenu()) << "the watcher on the bus should have been seen";
    std::vector<QSystemTrayIcon::ActivationReason> activations;
    QObject::connect(item->trayIcon(), &QSystemTrayIcon::activated,
                     [&](QSystemTrayIcon::ActivationReason r) { activations.push_back(r); });
    // The delegate installs its close handler at every build; count what reaches it.
    int closes = 0;
    auto countCloses = [&] {
        closes = 0;
        item->onClose = [&closes, original = item->onClose] {
            ++closes;
            if (original)
                original();
        };
    };

    const QString hostName = QStringLiteral("tolvane-sni-host");
    Host host(QDBusConnection::connectToBus(QDBusConnection::SessionBus, hostName));
    ASSERT_TRUE(host.find()) << "the icon never registered with the watcher";
    EXPECT_EQ(host.itemProperty("Menu").value<QDBusObjectPath>(), QDBusObjectPath("/MenuBar"));
    EXPECT_EQ(host.itemProperty("Status").toString(), "Active") << "hosts hide passive items";
    EXPECT_TRUE(host.hasDrawnIcon()) << "the host got nothing to draw";

    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "a host using AboutToShowGroup and EventGroup"
                             : "a host using AboutToShow and Event");
        DVTintScreen::shared().isTintScreenEnabled = false;
        const Row off = host.expand(host.open(grouped), grouped);
        countCloses();
        EXPECT_EQ(rootLabels(off), expectedRootLabels);
        EXPECT_TRUE(host.sawLayoutUpdate()) << "hosts that keep a copy would show stale rows";
        const Row* enableOff = off.find({"Tint Screen", "Enable"});
        const Row* colourOff = off.find({"Tint Screen", "Red Color"});
        ASSERT_TRUE(enableOff && colourOff) << "no tint rows in the host's copy";
        EXPECT_NE(enableOff->toggleState(), 1);
        EXPECT_FALSE(colourOff->isEnabled()) << "choices are disabled while tint is off";
        host.event(0, "closed", grouped);
        EXPECT_TRUE(fx::waitUntil([&] { return closes == 1; }, 2000))
            << "closing never got through";

        // A change between two openings shows at the next one.
        DVTintScreen::shared().isTintScreenEnabled = true;
        const Row onRoot = host.open(grouped);
        const Row on = host.expand(onRoot, grouped);
        countCloses();
        EXPECT_EQ(rootLabels(on), expectedRootLabels);
        EXPECT_TRUE(host.sawLayoutUpdate()) << "hosts that keep a copy would show stale rows";
        const Row* tint = on.find({"Tint Screen"});
        const Row* enableOn = on.find({"Tint Screen", "Enable"});
        const Row* colourOn = on.find({"Tint Screen", "Red Color"});
        ASSERT_TRUE(tint && enableOn && colourOn);
        // The host draws no bold: an active tool's heading carries a check mark instead.
        EXPECT_EQ(tint->properties.value("toggle-type").toString(), "checkmark");
        EXPECT_EQ(tint->toggleState(), 1);
        for (const Row* inactive : {off.find({"Tint Screen"}), on.find({"Focus Mode"})}) {
            ASSERT_TRUE(inactive);
            EXPECT_FALSE(inactive->properties.contains("toggle-type")) << "marked while off";
        }
        EXPECT_EQ(enableOn->toggleState(), 1);
        EXPECT_EQ(enableOn->properties.value("toggle-type").toString(), "checkmark");
        EXPECT_TRUE(colourOn->isEnabled());
        // The row that changed is announced as changed, so a host's copy of it is current.
        const auto changed = host.changedRows();
        EXPECT_NE(std::find(changed.begin(), changed.end(), enableOn->id), changed.end())
            << "the changed row was never announced";

        // Opening the submenu keeps the rows the host holds; choosing "Enable" there, checked,
        // reaches the delegate's handler, which switches tint off.
        host.openSubmenu(tint->id, grouped);
        const Row submenu = host.layout(tint->id);
        const Row* enableShown = submenu.find({"Enable"});
        ASSERT_TRUE(enableShown);
        EXPECT_EQ(enableShown->id, enableOn->id);
        host.event(enableOn->id, "clicked", grouped);
        host.event(0, "closed", grouped);
        EXPECT_TRUE(
            fx::waitUntil([&] { return !DVTintScreen::shared().isTintScreenEnabled; }, 2000))
            << "the chosen row never reached the delegate";
        EXPECT_TRUE(fx::waitUntil([&] { return closes == 1; }, 2000))
            << "closing never got through";
    }
    EXPECT_TRUE(activations.empty()) << "the host drew the menu: the item had nothing to do";

    const Row last = host.open(false);
    const Row* quit = last.find({"Quit"});
    ASSERT_TRUE(quit);
    host.event(quit->id, "clicked", false);
    host.event(0, "closed", false);
    EXPECT_TRUE(fx::waitUntil([&] { return t.app.terminated; }, 2000)) << "Quit was not delivered";

    // A click the host hands to the item: the item shows its own, freshly built menu.
    struct Shown {
        QStringList rows;
        bool tintBold = false;
        bool enableChecked = false;
    };
    for (const auto& [method, reason] :
         std::vector<std::pair<QString, QSystemTrayIcon::ActivationReason>>{
             {"Activate", QSystemTrayIcon::Trigger}, {"ContextMenu", QSystemTrayIcon::Context}}) {
        SCOPED_TRACE(method.toStdString());
        activations.clear();
        DVTintScreen::shared().isTintScreenEnabled = true;
        std::optional<Shown> shown;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || shown)
                return;
            shown.emplace();
            for (QAction* action : menu->actions()) {
                shown->rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (action->text() == "Tint Screen" && action->menu()) {
                    shown->tintBold = action->font().bold();
                    // What the submenu shows once it is about to show.
                    emit action->menu()->aboutToShow();
                    const auto rows = action->menu()->actions();
                    shown->enableChecked = !rows.isEmpty() && rows[0]->isChecked();
                }
            }
            menu->close();
        });
        watch.start();
        const QDBusMessage reply = host.callItem(method, {100, 10});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(fx::waitUntil([&] { return shown.has_value(); })) << "no menu appeared";
        EXPECT_EQ(activations, std::vector{reason});
        if (shown) {
            std::vector<QString> rows(shown->rows.begin(), shown->rows.end());
            EXPECT_EQ(rows, expectedRootLabels);
            EXPECT_TRUE(shown->tintBold);
            EXPECT_TRUE(shown->enableChecked);
        }
        watch.stop();
        EXPECT_TRUE(fx::waitUntil([&] { return item->openMenu() == nullptr; }, 2000));
    }
    QDBusConnection::disconnectFromBus(hostName);
}

// What a host shows of a row: enough to tell any two renderings apart.
struct Shown {
    QString label;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    bool submenu = false;
    std::vector<Shown> rows;
    bool operator==(const Shown&) const = default;
};

Shown shownByHost(const Row& row) {
    Shown shown;
    shown.separator = row.isSeparator();
    if (!shown.separator) {
        shown.label = row.label();
        shown.enabled = row.isEnabled();
        shown.checked = row.toggleState() == 1;
        shown.submenu = row.properties.value("children-display").toString() == "submenu";
    }
    for (const Row& child : row.children)
        shown.rows.push_back(shownByHost(child));
    return shown;
}

// What a host shows of a built menu, every submenu made. Headings the desktop cannot draw
// bold carry a check mark.
std::vector<Shown> shownFromData(const platform::Menu& menu) {
    std::vector<Shown> rows;
    for (const auto& row : menu.itemArray()) {
        Shown shown;
        shown.separator = row->isSeparator;
        if (!shown.separator) {
            shown.label = QString::fromStdString(row->displayTitle());
            const bool canAct = !row->action.empty() || row->submenu;
            shown.enabled = menu.autoenablesItems() ? row->enabled && canAct : row->enabled;
            shown.checked = row->state == 1 || row->isBold();
            shown.submenu = row->submenu != nullptr;
            if (row->submenu)
                shown.rows = shownFromData(*row->submenu);
        }
        rows.push_back(std::move(shown));
    }
    return rows;
}

// The first place where two renderings differ ("" when they agree).
std::string firstDifference(const std::vector<Shown>& got, const std::vector<Shown>& want,
                            const std::string& path = "") {
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string where =
            path + "/" + (i < want.size() ? want[i].label : got[i].label).toStdString();
        if (i >= got.size() || i >= want.size())
            return where + ": " + std::to_string(got.size()) + " rows shown, " +
                   std::to_string(want.size()) + " built";
        const Shown& g = got[i];
        const Shown& w = want[i];
        if (g.label != w.label || g.separator != w.separator || g.enabled != w.enabled ||
            g.checked != w.checked || g.submenu != w.submenu)
            return where + ": shown as \"" + g.label.toStdString() + "\" enabled " +
                   std::to_string(g.enabled) + " checked " + std::to_string(g.checked) +
                   ", built as \"" + w.label.toStdString() + "\" enabled " +
                   std::to_string(w.enabled) + " checked " + std::to_string(w.checked);
        if (std::string d = firstDifference(g.rows, w.rows, where); !d.empty())
            return d;
    }
    return "";
}

const Shown* findShown(const std::vector<Shown>& rows, const QString& label) {
    for (const Shown& row : rows)
        if (row.label == label)
            return &row;
    return nullptr;
}

// Many applications on the freedesktop layout, a panel that opens every submenu: what it shows
// is at each moment what a full rebuild of the menu gives.
TEST(shell_sni, ManyApplicationsProgramSide) {
    registerTrayResources();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<QList<MenuEvent>>();
    auto t = testing_support::makeTestPlatform();
    t.platform->locations = platform::SystemLayout::freedesktop({});
    t.platform->locations.systemRoot = t.systemRoot;
    const auto entry = [](const std::string& name, const std::string& program) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program + "\n";
    };
    // Installed by the user (their programs in the home), and by the system.
    const auto installUser = [&](int n) {
        const std::string id = "app" + std::to_string(n);
        const std::string program =
            t.dir.writeFile("home/.local/opt/" + id + "/run", "#!/bin/sh\n");
        ::chmod(program.c_str(), 0755);
        return t.dir.writeFile("home/.local/share/applications/" + id + ".desktop",
                               entry("Paint Tool " + std::to_string(1000 + n), program));
    };
    const auto installSystem = [&](int n) {
        return t.dir.writeFile("system/usr/share/applications/sys" + std::to_string(n) + ".desktop",
                               entry("System Tool " + std::to_string(n), "/usr/bin/tool"));
    };
    std::vector<std::string> userEntries, systemEntries;
    for (int n = 0; n < 500; ++n)
        userEntries.push_back(installUser(n));
    for (int n = 0; n < 40; ++n)
        systemEntries.push_back(installSystem(n));
    t.platform->statusBar = std::make_shared<platform::qtbackend::QtStatusBar>();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* item = dynamic_cast<platform::qtbackend::QtStatusItem*>(delegate.statusItem.get());
    ASSERT_TRUE(item && item->hostRendersMenu());
    const QString hostName = QStringLiteral("tolvane-sni-many-host");
    Host host(QDBusConnection::connectToBus(QDBusConnection::SessionBus, hostName));
    ASSERT_TRUE(host.find());

    // A full rebuild of the menu now, every submenu made, as the host would show it.
    const auto rebuilt = [&] {
        menurows::forgetKeptRows();
        delegate.buildStatusMenu(false);
        return shownFromData(*delegate.mainMenu);
    };
    const auto shownNow = [&](bool grouped) {
        const Row root = host.expand(host.open(grouped), grouped);
        return shownByHost(root).rows;
    };

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Each step's change is made twice, once a folder just changed and once it settled: the
    // second time to other applications, so that each change shows.
    int pass = 0;
    const Step steps[] = {
        {"first opening",
         [] {
         }},
        {"opened again, nothing changed",
         [] {
         }},
        {"an application of the user's and one of the system's installed",
         [&] {
             userEntries.push_back(installUser(700 + pass));
             systemEntries.push_back(installSystem(700 + pass));
         }},
        {"an application of each removed",
         [&] {
             ::unlink(userEntries[3 + pass].c_str());
             ::unlink(systemEntries[5 + pass].c_str());
         }},
        {"the catalogue scanned again (Reload Apps)",
         [&] {
             platform::MenuItem reload("Reload Apps", "reloadApps:");
             delegate.reloadApps(reload);
         }},
        {"an application renamed by a new entry in its place",
         [&] {
             const std::string replaced = userEntries[7] + ".new";
             ASSERT_EQ(::rename(t.dir
                                    .writeFile(replaced.substr(t.dir.path().size() + 1),
                                               entry("Renamed Tool " + std::to_string(pass),
                                                     t.dir.path() + "/home/.local/opt/app7/run"))
                                    .c_str(),
                                userEntries[7].c_str()),
                       0);
         }},
        {"an uninstallation recorded in the history",
         [&] {
             auto record = std::make_shared<UninstalledApp>();
             record->appName = platform::Url::fileURLWithPath(userEntries[9 + pass]);
             delegate.uninstallerModel.addUninstalledApp(record);
         }},
        {"an application put on the blacklist from its row",
         [&] {
             ASSERT_FALSE(delegate.clipboardModel.applicationsSorted.empty());
             platform::MenuItem row("", "clipboardApplicationClicked:");
             row.tag = 0;
             delegate.clipboardApplicationClicked(row);
         }},
        {"the stored blacklist changed by another part of the program",
         [&] {
             DVClipboard elsewhere;
             elsewhere.refreshApplications();
             ASSERT_GT(elsewhere.applicationsSorted.size(), 2u);
             elsewhere.addToBlacklist(elsewhere.applicationsSorted[2]);
         }},
    };
    // The application folders as they are some seconds after a change: what the program reads
    // of them may then be kept (a folder changed in the last moments is read again each time).
    // A folder nothing changed in keeps its time, so that what was kept of it may be used.
    const auto settleFolders = [&] {
        for (const char* folder :
             {"home/.local/share/applications", "system/usr/share/applications"}) {
            timespec times[2];
            ::clock_gettime(CLOCK_REALTIME, &times[0]);
            struct stat st;
            ASSERT_EQ(::stat((t.dir.path() + "/" + folder).c_str(), &st), 0);
            if (st.st_mtim.tv_sec < times[0].tv_sec - 5)
                continue;
            times[0].tv_sec -= 10;
            times[1] = times[0];
            ASSERT_EQ(::utimensat(AT_FDCWD, (t.dir.path() + "/" + folder).c_str(), times, 0), 0);
        }
    };
    bool grouped = false;
    for (const bool settled : {false, true})
        for (const auto& step : steps) {
            pass = settled ? 1 : 0;
            SCOPED_TRACE(step.name);
            SCOPED_TRACE(settled ? "the folders settled after the change"
                                 : "the folders just changed");
            step.change();
            if (settled) {
                settleFolders();
                // What the program reads of the folders may now be kept.
                ASSERT_FALSE(
                    platform::applicationFoldersStamp(t.platform->locations,
                                                      DVDiskUtility::shared().homeRelativePath(""))
                        .empty())
                    << "the application folders count as changing still";
            }
            const auto shown = shownNow(grouped);
            const auto built = rebuilt();
            EXPECT_EQ(firstDifference(shown, built), "");
            const Shown* uninstall = findShown(shown, "Uninstall Applications");
            ASSERT_TRUE(uninstall);
            EXPECT_GE(uninstall->rows.size(), 4u + 499u);
            host.event(0, "closed", grouped);
            grouped = !grouped;
        }

    // A feature changes between the opening of the root and of its submenu: the submenu shows
    // the feature as it is when it opens.
    for (const bool tintOn : {true, false}) {
        SCOPED_TRACE(tintOn ? "tint switched on after the root opened"
                            : "tint switched off after the root opened");
        DVTintScreen::shared().isTintScreenEnabled = !tintOn;
        const Row root = host.open(false);
        const Row* heading = root.find({"Tint Screen"});
        ASSERT_TRUE(heading);
        DVTintScreen::shared().isTintScreenEnabled = tintOn;
        delegate.clipboardModel.isClipboardEnabled = true;
        delegate.clipboardModel.addClipboardItem(tintOn ? "copied after the root opened"
                                                        : "copied later still");
        const Shown tint = shownByHost(host.openSubmenuRows(heading->id, false));
        const Row* clipboardHeading = root.find({"Clipboard"});
        ASSERT_TRUE(clipboardHeading);
        const Shown clipboard =
            shownByHost(host.expand(host.openSubmenuRows(clipboardHeading->id, false), false));
        const auto built = rebuilt();
        const Shown* builtTint = findShown(built, "Tint Screen");
        const Shown* builtClipboard = findShown(built, "Clipboard");
        ASSERT_TRUE(builtTint && builtClipboard);
        EXPECT_EQ(firstDifference(tint.rows, builtTint->rows, "/Tint Screen"), "");
        EXPECT_EQ(firstDifference(clipboard.rows, builtClipboard->rows, "/Clipboard"), "");
        ASSERT_FALSE(tint.rows.empty());
        EXPECT_EQ(tint.rows[0].checked, tintOn);
        host.event(0, "closed", false);
    }
    QDBusConnection::disconnectFromBus(hostName);
}

} // namespace

#include "SniProgram.moc"
