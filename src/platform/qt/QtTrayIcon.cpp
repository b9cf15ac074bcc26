#include "platform/qt/QtTrayIcon.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace platform::qtbackend {

namespace {

template <class T> struct Freed {
    T* reply;
    explicit Freed(T* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

double channel(double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

const QColor lightGlyph(0xf2, 0xf2, 0xf2);
const QColor darkGlyph(0x1e, 0x1e, 0x1e);

// The palette's guess, for hosts whose panel cannot be read.
QColor paletteGlyph() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < 128 ? lightGlyph : darkGlyph;
}

// An SVG drawn at whatever size the tray asks for; a template is drawn in one colour.
class SvgIconEngine : public QIconEngine {
public:
    SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer, bool isTemplate,
                  std::optional<QColor> glyph)
        : renderer_(std::move(renderer)), template_(isTemplate), glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QSizeF drawn = renderer_->defaultSize().scaled(image.size(), Qt::KeepAspectRatio);
            QRectF target(
                QPointF((image.width() - drawn.width()) / 2, (image.height() - drawn.height()) / 2),
                drawn);
            renderer_->render(&p, target);
            if (template_) {
                QColor color = glyph_.value_or(paletteGlyph());
                if (mode == QIcon::Disabled)
                    color.setAlphaF(0.45);
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(image.rect(), color);
            }
        }
        image.setDevicePixelRatio(ratio);
        painter->drawImage(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // A StatusNotifierItem host recolours the theme's symbolic image to its panel; Qt hands it
    // this name when the theme has the image, and the drawn pixmaps otherwise.
    QString iconName() override {
        if (template_ && QIcon::hasThemeIcon(QLatin1String(symbolicTrayIconName)))
            return QLatin1String(symbolicTrayIconName);
        return {};
    }

    QIconEngine* clone() const override { return new SvgIconEngine(renderer_, template_, glyph_); }

private:
    std::shared_ptr<QSvgRenderer> renderer_;
    bool template_;
    std::optional<QColor> glyph_;
};

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()),
                                      nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Atoms asked of the server once per connection and name: an atom's number never changes while
// the connection lives, and a look at the panel then makes no round trip for it.
xcb_atom_t knownAtom(xcb_connection_t* c, const std::string& name) {
    static xcb_connection_t* owner = nullptr;
    static std::map<std::string, xcb_atom_t> known;
    if (owner != c) {
        known.clear();
        owner = c;
    }
    if (auto found = known.find(name); found != known.end())
        return found->second;
    const xcb_atom_t asked = atom(c, name);
    // An atom the server does not know yet is asked again: it may be made later.
    if (asked != XCB_ATOM_NONE)
        known.emplace(name, asked);
    return asked;
}

// The foreground colour the tray manager of the icon's screen asks icons to be drawn in.
std::optional<QColor> trayForeground(xcb_connection_t* c, xcb_window_t root) {
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
         xcb_screen_next(&it), ++number)
        if (it.data->root == root)
            break;
    const xcb_atom_t selection = knownAtom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(number));
    const xcb_atom_t colors = knownAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    Freed owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    Freed property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.reply) < 12)
        return std::nullopt;
    // Foreground, error, warning and success, each as 16-bit red, green and blue.
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property.reply));
    return QColor::fromRgb(int((values[0] & 0xffff) >> 8), int((values[1] & 0xffff) >> 8),
                           int((values[2] & 0xffff) >> 8));
}

// The colour at the corners of the window's area in `drawable`, where the image leaves the
// panel uncovered; absent when they are transparent or differ too much to tell.
std::optional<QColor> cornerColor(xcb_connection_t* c, xcb_drawable_t drawable, int x, int y,
                                  int width, int height) {
    Freed image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x),
                                          int16_t(y), uint16_t(width), uint16_t(height), ~0u),
                            nullptr));
    if (!image || xcb_get_image_data_length(image.reply) < width * height * 4)
        return std::nullopt;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.reply));
    const std::array<int, 4> corners{0, width - 1, (height - 1) * width,
                                     (height - 1) * width + width - 1};
    int red = 0, green = 0, blue = 0;
    QColor first;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const uint32_t p = pixels[corners[i]];
        // A 32-bit window shows what is behind it only through the tray's compositing.
        if (image->depth == 32 && (p >> 24) == 0)
            return std::nullopt;
        const QColor color =
            QColor::fromRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
        if (i == 0)
            first = color;
        else if (std::abs(luminance(color) - luminance(first)) > 0.25)
            return std::nullopt;
        red += color.red();
        green += color.green();
        blue += color.blue();
    }
    return QColor::fromRgb(red / 4, green / 4, blue / 4);
}

// The panel colour behind the icon window: its own uncovered corners (a tray without a 32-bit
// visual paints the icon over its own background), else the same place in its parent.
std::optional<QColor> panelBehind(xcb_connection_t* c, xcb_window_t icon, xcb_window_t* root) {
    Freed geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr));
    Freed tree(xcb_query_tree_reply(c, xcb_query_tree(c, icon), nullptr));
    if (!geometry || !tree || geometry->width < 4 || geometry->height < 4)
        return std::nullopt;
    *root = tree->root;
    if (tree->parent == tree->root)
        return std::nullopt; // not in a tray yet
    if (geometry->depth != 32)
        if (auto own = cornerColor(c, icon, 0, 0, geometry->width, geometry->height))
            return own;
    return cornerColor(c, tree->parent, geometry->x, geometry->y, geometry->width,
                       geometry->height);
}

// The widget Qt made to carry this tray icon in an XEmbed tray.
QWidget* iconWidgetOf(const QSystemTrayIcon& tray) {
    QWidget* any = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") != 0)
            continue;
        if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) == tray.geometry())
            return w;
        any = any ? any : w;
    }
    return any;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor glyphColorOn(const QColor& background) {
    return contrastRatio(lightGlyph, background) >= contrastRatio(darkGlyph, background)
               ? lightGlyph
               : darkGlyph;
}

// Calls back when the X server shows the icon's window again or the tray moves it: what a
// panel that changes its look does to the icons it holds.
class ShownAgain : public QObject {
public:
    explicit ShownAgain(std::function<void()> handler) : handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Expose || type == QEvent::Show || type == QEvent::Move)
            handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

struct TrayIconTint::Impl {
    explicit Impl(QSystemTrayIcon& t) : tray(t) {}
    QSystemTrayIcon& tray;
    std::shared_ptr<QSvgRenderer> renderer;
    bool isTemplate = false;
    std::optional<QColor> glyph;
    QTimer watch;
    int quickLooks = 0;
    // What the last quick look read; the quick looks end once two in a row read the same.
    std::optional<QColor> lastReading;
    // A look a moment after the icon's window was shown again.
    QTimer settle;
    std::unique_ptr<ShownAgain> shownAgain;
    QPointer<QWindow> watched;
};

TrayIconTint::TrayIconTint(QSystemTrayIcon& tray) : impl_(std::make_unique<Impl>(tray)) {
    // Quick looks while the tray is taking the icon, until two in a row read the same colour (at
    // most twelve, for a tray that never settles); after that the panel is looked at again only
    // when it shows the icon anew, so an idle program never wakes for it.
    impl_->watch.setInterval(250);
    QObject::connect(&impl_->watch, &QTimer::timeout, &impl_->watch, [this] {
        const std::optional<QColor> reading = refresh();
        const bool settled = reading && reading == impl_->lastReading;
        impl_->lastReading = reading;
        if (settled || ++impl_->quickLooks >= 12)
            impl_->watch.stop();
    });
    impl_->settle.setSingleShot(true);
    impl_->settle.setInterval(250);
    QObject::connect(&impl_->settle, &QTimer::timeout, &impl_->settle, [this] { refresh(); });
    impl_->shownAgain = std::make_unique<ShownAgain>([this] {
        if (!impl_->watch.isActive())
            impl_->settle.start();
    });
}

TrayIconTint::~TrayIconTint() = default;

bool TrayIconTint::setImage(const QString& svgPath, bool isTemplate) {
    auto renderer = std::make_shared<QSvgRenderer>(svgPath);
    if (!renderer->isValid())
        return false;
    impl_->renderer = std::move(renderer);
    impl_->isTemplate = isTemplate;
    impl_->tray.setIcon(QIcon(new SvgIconEngine(impl_->renderer, isTemplate, impl_->glyph)));
    if (isTemplate && qtConnection()) {
        impl_->quickLooks = 0;
        impl_->lastReading.reset();
        impl_->watch.setInterval(250);
        impl_->watch.start();
    }
    return true;
}

std::optional<QColor> TrayIconTint::glyphColor() const {
    return impl_->glyph;
}

std::optional<QColor> TrayIconTint::refresh() {
    xcb_connection_t* c = qtConnection();
    QWidget* icon = iconWidgetOf(impl_->tray);
    if (!c || !icon || !impl_->renderer || !impl_->tray.isVisible())
        return std::nullopt;
    if (QWindow* window = icon->windowHandle(); window && window != impl_->watched) {
        if (impl_->watched)
            impl_->watched->removeEventFilter(impl_->shownAgain.get());
        window->installEventFilter(impl_->shownAgain.get());
        impl_->watched = window;
    }
    xcb_window_t root = XCB_WINDOW_NONE;
    const std::optional<QColor> panel = panelBehind(c, xcb_window_t(icon->winId()), &root);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<QColor> named = trayForeground(c, root);
    // What was read: the colour the tray names, else the panel's own.
    const std::optional<QColor> reading = named ? named : panel;
    std::optional<QColor> glyph = named;
    if (!glyph && panel)
        glyph = glyphColorOn(*panel);
    if (glyph && glyph != impl_->glyph) {
        impl_->glyph = glyph;
        impl_->tray.setIcon(QIcon(new SvgIconEngine(impl_->renderer, impl_->isTemplate, glyph)));
    }
    return reading;
}

} // namespace platform::qtbackend
