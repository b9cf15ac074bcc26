// tolvane-launcher: the desktop starts it at login. It starts tolvane unless tolvane already
// runs, then waits until tolvane, once up, asks it to quit ("killLauncher"), or 30 seconds.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTimer>

namespace {

constexpr const char* launcherName = "com.drevalo.LauncherApplication";
constexpr const char* programIdentifier = "com.drevalo.Tolvane";
// Where the program's notifications travel on the session bus.
constexpr const char* notificationPath = "/com/drevalo/DistributedNotifications";
constexpr const char* notificationInterface = "com.drevalo.DistributedNotifications";
constexpr const char* notificationMember = "Notification";
constexpr int patienceMilliseconds = 30000;

// The tolvane installed beside this launcher, else the one on the PATH.
QString programPath() {
    const QFileInfo sibling(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane"));
    if (sibling.isFile() && sibling.isExecutable())
        return sibling.absoluteFilePath();
    return QStringLiteral("tolvane");
}

class QuitRequestListener : public QObject {
    Q_OBJECT
public slots:
    void notification(const QString& name, const QString& object) {
        if (name == QLatin1String("killLauncher") && object == QLatin1String(programIdentifier))
            QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-launcher"));
    const QString program = programPath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return QProcess::startDetached(program, {}) ? 0 : 1;
    // Owning this name is how tolvane sees that a launcher runs; a second launcher leaves the
    // work to the first.
    if (!bus.registerService(QString::fromLatin1(launcherName)))
        return 0;
    QuitRequestListener listener;
    bus.connect(QString(), QString::fromLatin1(notificationPath),
                QString::fromLatin1(notificationInterface), QString::fromLatin1(notificationMember),
                &listener, SLOT(notification(QString, QString)));
    // The bus answers in order: once it has answered this, the subscription above is in place
    // before tolvane can post anything.
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(programIdentifier)).value())
        return 0;
    if (!QProcess::startDetached(program, {}))
        return 1;
    QTimer::singleShot(patienceMilliseconds, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "main.moc"
