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
#include <QTimer>

#include <optional>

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

// What a rendered row shows: a row is touched again only when this changed.
// Kept as the rows' own text, so that comparing an unchanged row converts nothing.
struct ShownRow {
    bool separator = false;
    std::string text;
    std::optional<AttributedTitle> font;
    bool checked = false;
    bool enabled = true;
    std::string toolTip;
    bool operator==(const ShownRow&) const = default;
};

ShownRow shownRow(const Menu& menu, const MenuItem& row, MenuDrawer drawer) {
    ShownRow shown;
    if (row.isSeparator) {
        shown.separator = true;
        return shown;
    }
    shown.text = row.displayTitle();
    shown.font = row.attributedTitle;
    const bool markedBold = drawer == MenuDrawer::DesktopWithoutFonts && row.isBold();
    shown.checked = row.state == 1 || markedBold;
    const bool canAct = !row.action.empty() || row.submenu;
    shown.enabled = menu.autoenablesItems() ? row.enabled && canAct : row.enabled;
    shown.toolTip = row.toolTip;
    return shown;
}

// Whether `shown` is what `row` shows, without copying its text.
bool stillShows(const ShownRow& shown, const Menu& menu, const MenuItem& row, MenuDrawer drawer) {
    if (shown.separator || row.isSeparator)
        return shown.separator == row.isSeparator;
    const bool markedBold = drawer == MenuDrawer::DesktopWithoutFonts && row.isBold();
    const bool canAct = !row.action.empty() || row.submenu;
    return shown.text == row.displayTitle() && shown.font == row.attributedTitle &&
           shown.checked == (row.state == 1 || markedBold) &&
           shown.enabled == (menu.autoenablesItems() ? row.enabled && canAct : row.enabled) &&
           shown.toolTip == row.toolTip;
}

void applyRow(QAction& action, const ShownRow& shown) {
    action.setSeparator(shown.separator);
    if (shown.separator)
        return;
    action.setText(menuText(shown.text));
    QFont font;
    if (shown.font) {
        font.setBold(shown.font->bold);
        font.setPixelSize(int(shown.font->fontSize));
    }
    action.setFont(font);
    if (!shown.checked)
        action.setChecked(false);
    action.setCheckable(shown.checked);
    action.setChecked(shown.checked);
    action.setEnabled(shown.enabled);
    action.setToolTip(QString::fromStdString(shown.toolTip));
}

} // namespace

struct MenuMirror::Level {
    QMenu* menu = nullptr;
    // Where the desktop reads the menu (DBusMenu), a closed submenu hangs on its row as an
    // empty stand-in, so that reading the root reads no rows of the submenus; the submenu
    // itself, rows and all, comes back when the desktop is about to show it.
    QMenu* standIn = nullptr;
    QAction* holder = nullptr;    // the row that carries this submenu
    QMenu* parent = nullptr;      // the menu that holds that row
    std::shared_ptr<Menu> wanted; // the rows to show at the next opening
    std::shared_ptr<Menu> shown;  // the rows the QMenu shows
    bool stale = true;
    // Per action: what it shows, and the level of its submenu (null without one).
    std::vector<ShownRow> rows;
    std::vector<std::unique_ptr<Level>> below;
};

MenuMirror::MenuMirror(QMenu& root, MenuDrawer drawer,
                       std::function<void(std::shared_ptr<MenuItem>)> onTriggered)
    : root_(std::make_unique<Level>()), drawer_(drawer), onTriggered_(std::move(onTriggered)) {
    root_->menu = &root;
    root.setToolTipsVisible(true);
}

MenuMirror::~MenuMirror() {
    QMenu& root = *root_->menu;
    for (std::size_t i = 0; i < root_->below.size(); ++i)
        if (root_->below[i]) {
            root.actions().at(qsizetype(i))->setMenu(nullptr);
            discard(std::move(root_->below[i]));
        }
    for (QAction* action : root.actions()) {
        root.removeAction(action);
        delete action;
    }
}

bool MenuMirror::show(std::shared_ptr<Menu> menu) {
    root_->wanted = std::move(menu);
    return sync(*root_);
}

void MenuMirror::closed() {
    hangStandIns(*root_);
}

void MenuMirror::hangStandIns(Level& level) {
    for (auto& below : level.below) {
        if (!below)
            continue;
        hangStandIns(*below);
        if (below->standIn && below->holder->menu() != below->standIn)
            below->holder->setMenu(below->standIn);
    }
}

void MenuMirror::makeMenu(Level& level) {
    level.menu = new QMenu(level.parent);
    level.menu->setToolTipsVisible(true);
    Level* opened = &level;
    QObject::connect(level.menu, &QMenu::aboutToShow, level.menu, [this, opened] {
        if (opened->stale)
            sync(*opened);
    });
}

bool MenuMirror::sync(Level& level) {
    if (!level.menu)
        makeMenu(level);
    level.stale = false;
    level.shown = level.wanted;
    // The rows below this level are handed in again from the new rows: the old ones go before
    // the new are made, so that each opening makes its rows where the last opening's were
    // instead of beside them.
    for (auto& below : level.below)
        if (below)
            below->wanted.reset();
    static const std::vector<std::shared_ptr<MenuItem>> none;
    // Reading the rows makes them, for a submenu built when it opens.
    const auto& rows = level.shown ? level.shown->itemArray() : none;
    QMenu& menu = *level.menu;
    QList<QAction*> actions = menu.actions();
    bool changed = false;
    while (std::size_t(actions.size()) > rows.size()) {
        QAction* action = actions.takeLast();
        if (level.below.back()) {
            action->setMenu(nullptr);
            discard(std::move(level.below.back()));
        }
        level.below.pop_back();
        level.rows.pop_back();
        menu.removeAction(action);
        delete action;
        changed = true;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuItem& row = *rows[i];
        QAction* action = nullptr;
        if (i < std::size_t(actions.size())) {
            action = actions[qsizetype(i)];
            if (!stillShows(level.rows[i], *level.shown, row, drawer_)) {
                level.rows[i] = shownRow(*level.shown, row, drawer_);
                applyRow(*action, level.rows[i]);
                changed = true;
            }
        } else {
            const ShownRow wanted = shownRow(*level.shown, row, drawer_);
            action = new QAction(&menu);
            applyRow(*action, wanted);
            Level* at = &level;
            QObject::connect(action, &QAction::triggered, action, [this, at, i] {
                if (!at->shown)
                    return;
                const auto& chosen = at->shown->itemArray();
                if (i < chosen.size() && !chosen[i]->isSeparator && !chosen[i]->submenu &&
                    onTriggered_)
                    onTriggered_(chosen[i]);
            });
            menu.addAction(action);
            level.rows.push_back(wanted);
            level.below.emplace_back();
            changed = true;
        }
        auto& below = level.below[i];
        if (row.submenu && !row.isSeparator) {
            if (!below) {
                below = std::make_unique<Level>();
                below->holder = action;
                below->parent = &menu;
                Level* opened = below.get();
                // Where the stand-in hangs, the submenu itself is made when it first opens.
                if (drawer_ != MenuDrawer::DesktopWithoutFonts) {
                    makeMenu(*opened);
                } else {
                    below->standIn = new QMenu(&menu);
                    QObject::connect(below->standIn, &QMenu::aboutToShow, below->standIn,
                                     [this, opened] {
                                         if (opened->stale)
                                             sync(*opened);
                                         opened->holder->setMenu(opened->menu);
                                     });
                }
                changed = true;
            }
            QMenu* hung = below->standIn ? below->standIn : below->menu;
            if (action->menu() != hung)
                action->setMenu(hung);
            // Brought in step when it is about to show.
            below->wanted = row.submenu;
            below->stale = true;
        } else if (below) {
            action->setMenu(nullptr);
            discard(std::move(below));
            changed = true;
        }
    }
    return changed;
}

void MenuMirror::discard(std::unique_ptr<Level> level) {
    if (!level)
        return;
    QMenu* menu = level->menu;
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (std::size_t(i) < level->below.size() && level->below[std::size_t(i)]) {
            actions[i]->setMenu(nullptr);
            discard(std::move(level->below[std::size_t(i)]));
        }
        // Removed first: a menu deleted with its rows in it keeps their platform items.
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    delete menu;
    delete level->standIn;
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
    std::unique_ptr<MenuMirror> hostMirror;
    bool hostLayoutAnnounced = false;
    std::function<std::shared_ptr<Menu>()> provider;
    // The menu this item pops up itself, kept from one opening to the next.
    std::unique_ptr<QMenu> popup;
    std::unique_ptr<MenuMirror> popupMirror;
    std::shared_ptr<MenuItem> chosen;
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

QtStatusItem::~QtStatusItem() {
    // The mirrors empty their menus before the menus go.
    impl_->popupMirror.reset();
    impl_->hostMirror.reset();
}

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
    if (!impl_->popup) {
        impl_->popup = std::make_unique<QMenu>();
        impl_->popupMirror = std::make_unique<MenuMirror>(
            *impl_->popup, MenuDrawer::Program,
            [this](std::shared_ptr<MenuItem> row) { impl_->chosen = std::move(row); });
        QObject::connect(impl_->popup.get(), &QMenu::aboutToHide, impl_->popup.get(), [this] {
            auto close = onClose;
            if (close)
                close();
        });
    }
    impl_->chosen.reset();
    impl_->popupMirror->show(menu);
    impl_->openMenu = impl_->popup.get();
    impl_->popup->exec(at);
    impl_->openMenu = nullptr;
    // The chosen row's action runs once the menu is gone, as on a menu bar.
    std::shared_ptr<MenuItem> chosen = std::move(impl_->chosen);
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
    impl_->hostMirror = std::make_unique<MenuMirror>(*hostMenu, MenuDrawer::DesktopWithoutFonts,
                                                     [this](std::shared_ptr<MenuItem> row) {
                                                         QMetaObject::invokeMethod(
                                                             &impl_->tray,
                                                             [this, row] {
                                                                 auto choose = onChoose;
                                                                 if (choose)
                                                                     choose(*row);
                                                             },
                                                             Qt::QueuedConnection);
                                                     });
    QObject::connect(hostMenu, &QMenu::aboutToShow, hostMenu, [this, hostMenu] {
        auto menu = impl_->provider ? impl_->provider() : nullptr;
        const bool changed = impl_->hostMirror->show(menu ? menu : std::make_shared<Menu>());
        // The first opening announces the layout even when the rows were made before it: a
        // desktop may have kept a copy from before they were made.
        if (!changed && impl_->hostLayoutAnnounced)
            return;
        impl_->hostLayoutAnnounced = true;
        // A changed row alone reaches the desktop as changed properties; a desktop that keeps
        // a copy of the root reads it again on a new layout, which the last row's coming back
        // announces.
        const QList<QAction*> actions = hostMenu->actions();
        if (!actions.isEmpty()) {
            QAction* last = actions.last();
            hostMenu->removeAction(last);
            hostMenu->addAction(last);
        }
    });
    QObject::connect(hostMenu, &QMenu::aboutToHide, hostMenu, [this] {
        impl_->hostMirror->closed();
        auto close = onClose;
        if (close)
            close();
    });
    impl_->tray.setContextMenu(hostMenu);
    // The rows are made once the program is running, so that the first opening only brings
    // them in step instead of making every row and its platform item while the desktop waits.
    QTimer::singleShot(0, hostMenu, [this] {
        if (impl_->provider && !hostMenuIsShown())
            impl_->hostMirror->show(impl_->provider());
    });
}

std::unique_ptr<StatusItem> QtStatusBar::statusItemWithLength(double) {
    return std::make_unique<QtStatusItem>();
}

} // namespace platform::qtbackend

#include "QtStatusItem.moc"
