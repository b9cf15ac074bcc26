// The program's side of the status-notifier tray test, run by it on its private bus where its
// watcher waits: the program with the real tray, and the desktop's host beside it, which reads
// the menu the way a desktop that draws it does.
#include "app/AppDelegate.h"
#include "platform/qt/QtStatusItem.h"
#include "settings/DVTintScreen.h"
#include "support/ParentDeath.h"
#include "support/TestPlatform.h"
#include "x11/support/X11Support.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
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
        fx::waitUntil([&] { return pending.isFinished(); }, 5000);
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
        const Row off = host.open(grouped);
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
        const Row on = host.open(grouped);
        countCloses();
        EXPECT_EQ(rootLabels(on), expectedRootLabels);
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
        EXPECT_NE(enableOn->id, enableOff->id) << "the rows were not built afresh";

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

} // namespace

#include "SniProgram.moc"
