// The smallest Qt 6 tray program: an icon and a menu, nothing else. Start-up, memory and idle
// cost of the real program are measured beside it.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1e, 0x1e, 0x1e));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 6, 18, 13), 2, 2);
        painter.drawRect(QRectF(8, 3, 6, 3));
    }

    QMenu menu;
    menu.addAction(QStringLiteral("About"));
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app,
                     &QCoreApplication::quit);

    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setContextMenu(&menu);
    QObject::connect(&tray, &QSystemTrayIcon::activated, &menu,
                     [&](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             menu.popup(tray.geometry().bottomLeft());
                     });
    tray.show();
    return app.exec();
}
