#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFont>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace platform::qtbackend {

namespace {

QString menuText(const std::string& title) {
    // A lone "&" would be taken for a mnemonic.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Whether a StatusNotifierItem host will show our icon, asked the way Qt itself decides.
bool desktopHasStatusNotifierHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

void renderMenu(const Menu& menu, QMenu& into,
                const std::function<void(std::shared_ptr<MenuItem>)>& onTriggered,
                MenuDrawer drawer) {
    into.setToolTipsVisible(true);
    for (const auto& row : menu.itemArray()) {
        if (row->isSeparator) {
            into.addSeparator();
            continue;
        }
        QAction* action = into.addAction(menuText(row->displayTitle()));
        if (row->attributedTitle) {
            QFont font = action->font();
            font.setBold(row->attributedTitle->bold);
            // The size is the menu bar's unit, where a point is a pixel.
            font.setPixelSize(int(row->attributedTitle->fontSize));
            action->setFont(font);
        }
        // Where bold is lost, an active tool's heading carries a check mark instead.
        const bool markedBold = drawer == MenuDrawer::DesktopWithoutFonts && row->isBold();
        if (row->state == 1 || markedBold) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // A menu that enables its rows itself enables those that can do something.
        const bool canAct = !row->action.empty() || row->submenu;
        action->setEnabled(menu.autoenablesItems() ? row->enabled && canAct : row->enabled);
        if (!row->toolTip.empty())
            action->setToolTip(QString::fromStdString(row->toolTip));
        if (row->submenu) {
            auto* submenu = new QMenu(&into);
            renderMenu(*row->submenu, *submenu, onTriggered, drawer);
            action->setMenu(submenu);
        } else {
            std::shared_ptr<MenuItem> built = row;
            QObject::connect(action, &QAction::triggered, action,
                             [onTriggered, built] { onTriggered(built); });
        }
    }
}

namespace {

class QtStatusItemButton : public StatusItemButton {
public:
    explicit QtStatusItemButton(QSystemTrayIcon& tray) : tray_(tray), tint_(tray) {}

    void setImage(const std::string& resourceName, bool isTemplate) override {
        if (!tint_.setImage(QStringLiteral(":/") + QString::fromStdString(resourceName) +
                                QStringLiteral(".svg"),
                            isTemplate))
            return;
        tray_.show();
        hasImage_ = true;
    }
    bool hasImage() const override { return hasImage_; }
    void sendActionOn(unsigned eventMask) override { mask_ = eventMask; }
    void setAction(std::function<void()> action) override { action_ = std::move(action); }
    Rect frame() const override {
        const QRect geometry = tray_.geometry();
        if (geometry.isEmpty())
            return Rect{{0, 0}, {22, 22}};
        return Rect{{0, 0}, {double(geometry.width()), double(geometry.height())}};
    }

    unsigned mask() const { return mask_; }
    const std::function<void()>& action() const { return action_; }

private:
    QSystemTrayIcon& tray_;
    TrayIconTint tint_;
    std::function<void()> action_;
    unsigned mask_ = 4; // left-mouse-up until told otherwise
    bool hasImage_ = false;
};

} // namespace

// Hears a StatusNotifierItem host arrive on the bus: a watcher taking its name, or a host
// registering with a watcher that is already there.
class HostArrival : public QObject {
    Q_OBJECT
public:
    explicit HostArrival(std::function<void()> arrived) : arrived_(std::move(arrived)) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        services_ = std::make_unique<QDBusServiceWatcher>(
            watcher, bus, QDBusServiceWatcher::WatchForRegistration);
        connect(services_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &HostArrival::changed);
        bus.connect(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(changed()));
    }

public slots:
    void changed() {
        if (arrived_)
            arrived_();
    }

private:
    std::function<void()> arrived_;
    std::unique_ptr<QDBusServiceWatcher> services_;
};

struct QtStatusItem::Impl {
    QSystemTrayIcon tray;
    QtStatusItemButton button{tray};
    bool hostRendersMenu = false;
    // Shown by the desktop on StatusNotifierItem hosts; rebuilt each time it is about to show.
    std::unique_ptr<QMenu> hostMenu;
    std::function<std::shared_ptr<Menu>()> provider;
    std::shared_ptr<Menu> hostMenuData;
    QPointer<QMenu> openMenu;
    std::unique_ptr<HostArrival> hostArrival;
    bool restartAsked = false;
};

QtStatusItem::QtStatusItem() : impl_(std::make_unique<Impl>()) {
    impl_->hostRendersMenu = desktopHasStatusNotifierHost();
    if (!impl_->hostRendersMenu)
        impl_->hostArrival = std::make_unique<HostArrival>([this] {
            // Qt keeps the tray kind it found at the first icon; only a new process can
            // use a host that came later, and only worth it while no tray shows the icon.
            if (impl_->restartAsked || !onTrayNeedsRestart || isShownInTray() ||
                !desktopHasStatusNotifierHost())
                return;
            impl_->restartAsked = true;
            auto restart = onTrayNeedsRestart;
            restart();
        });
    QObject::connect(&impl_->tray, &QSystemTrayIcon::activated, &impl_->tray,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         const unsigned mask = impl_->button.mask();
                         // A StatusNotifierItem host that draws the menu never asks for one; it
                         // calls ContextMenu only when it leaves the menu to the item.
                         const bool wanted = (reason == QSystemTrayIcon::Trigger && (mask & 4)) ||
                                             (reason == QSystemTrayIcon::Context && (mask & 16));
                         if (!wanted || impl_->openMenu || hostMenuIsShown())
                             return;
                         // Run after the tray's own mouse handling has returned.
                         QMetaObject::invokeMethod(
                             &impl_->tray,
                             [this] {
                                 auto action = impl_->button.action();
                                 if (action && !impl_->openMenu && !hostMenuIsShown())
                                     action();
                             },
                             Qt::QueuedConnection);
                     });
}

QtStatusItem::~QtStatusItem() = default;

bool QtStatusItem::hostMenuIsShown() const {
    // Where Qt shows the tray's context menu itself (XEmbed), it is already up on a right click.
    return impl_->hostMenu && impl_->hostMenu->isVisible();
}

StatusItemButton* QtStatusItem::button() {
    return &impl_->button;
}

QSystemTrayIcon* QtStatusItem::trayIcon() const {
    return &impl_->tray;
}

bool QtStatusItem::hostRendersMenu() const {
    return impl_->hostRendersMenu;
}

QMenu* QtStatusItem::openMenu() const {
    return impl_->openMenu;
}

void QtStatusItem::popUpMenu(std::shared_ptr<Menu> menu, Point location) {
    const QRect geometry = impl_->tray.geometry();
    const QPoint anchor = geometry.isEmpty() ? QCursor::pos() : geometry.topLeft();
    showMenu(menu, anchor + QPoint(int(location.x), int(location.y)));
}

void QtStatusItem::popUpMenuAtPointer(std::shared_ptr<Menu> menu) {
    showMenu(menu, QCursor::pos());
}

bool QtStatusItem::isShownInTray() const {
    if (impl_->hostRendersMenu)
        return desktopHasStatusNotifierHost();
    return impl_->tray.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void QtStatusItem::showMenu(const std::shared_ptr<Menu>& menu, QPoint at) {
    if (!menu || impl_->openMenu)
        return;
    // While an alert waits for an answer, no menu action may run beneath it: bring it forward.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    QMenu shown;
    std::shared_ptr<MenuItem> chosen;
    renderMenu(*menu, shown, [&chosen](std::shared_ptr<MenuItem> row) { chosen = std::move(row); });
    QObject::connect(&shown, &QMenu::aboutToHide, &shown, [this] {
        auto close = onClose;
        if (close)
            close();
    });
    impl_->openMenu = &shown;
    shown.exec(at);
    impl_->openMenu = nullptr;
    // The chosen row's action runs once the menu is gone, as on a menu bar.
    auto choose = onChoose;
    if (chosen && choose)
        choose(*chosen);
}

void QtStatusItem::setMenuProvider(std::function<std::shared_ptr<Menu>()> provider) {
    impl_->provider = std::move(provider);
    if (!impl_->hostRendersMenu || impl_->hostMenu)
        return;
    impl_->hostMenu = std::make_unique<QMenu>();
    QMenu* hostMenu = impl_->hostMenu.get();
    QObject::connect(hostMenu, &QMenu::aboutToShow, hostMenu, [this, hostMenu] {
        hostMenu->clear();
        qDeleteAll(hostMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
        impl_->hostMenuData = impl_->provider ? impl_->provider() : nullptr;
        if (!impl_->hostMenuData)
            return;
        renderMenu(
            *impl_->hostMenuData, *hostMenu,
            [this](std::shared_ptr<MenuItem> row) {
                QMetaObject::invokeMethod(
                    &impl_->tray,
                    [this, row] {
                        auto choose = onChoose;
                        if (choose)
                            choose(*row);
                    },
                    Qt::QueuedConnection);
            },
            MenuDrawer::DesktopWithoutFonts);
    });
    QObject::connect(hostMenu, &QMenu::aboutToHide, hostMenu, [this] {
        auto close = onClose;
        if (close)
            close();
    });
    impl_->tray.setContextMenu(hostMenu);
}

std::unique_ptr<StatusItem> QtStatusBar::statusItemWithLength(double) {
    return std::make_unique<QtStatusItem>();
}

} // namespace platform::qtbackend

#include "QtStatusItem.moc"
