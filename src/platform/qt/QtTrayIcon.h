#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace platform::qtbackend {

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The colour a one-colour tray image stands out best in on that background: light or dark.
QColor glyphColorOn(const QColor& background);

// The name under which the desktop's icon theme holds the program's symbolic tray image, the one
// a StatusNotifierItem host recolours to its panel.
inline constexpr const char* symbolicTrayIconName = "com.drevalo.Tolvane-symbolic";

// Keeps the tray image readable on the panel it sits in. A template image is drawn in one colour:
// on an XEmbed tray the tray's own foreground colour where it tells one (_NET_SYSTEM_TRAY_COLORS),
// else light or dark against the panel behind the icon, read again now and then; on a
// StatusNotifierItem host the symbolic image of the icon theme, which the host recolours, with
// pixmaps light or dark after the desktop's palette for hosts that show pixmaps.
class TrayIconTint {
public:
    explicit TrayIconTint(QSystemTrayIcon& tray);
    ~TrayIconTint();
    TrayIconTint(const TrayIconTint&) = delete;
    TrayIconTint& operator=(const TrayIconTint&) = delete;

    // Shows the SVG resource; false when it is not a drawable image.
    bool setImage(const QString& svgPath, bool isTemplate);
    // The colour the template is drawn in now, when the tray's colours were read.
    std::optional<QColor> glyphColor() const;

private:
    // Looks at the tray and recolours the image when needed; what was read (the colour the tray
    // names, else the panel behind the icon), absent when nothing could be read.
    std::optional<QColor> refresh();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::qtbackend
