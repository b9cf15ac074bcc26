#include "platform/linux/LinuxWorkspace.h"

#include "formats/DesktopEntry.h"
#include "formats/ExecLine.h"
#include "platform/Platform.h"
#include "platform/UserDatabase.h"
#include "platform/WindowServer.h"
#include "platform/linux/AppBundle.h"
#include "platform/linux/BusNames.h"
#include "platform/linux/EntryIndex.h"
#include "platform/linux/LogindSleepMonitor.h"
#include "platform/linux/ProcessTable.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::linuxbackend {

struct LinuxWorkspace::Observers {
    std::map<ObserverId, std::pair<Event, std::function<void()>>> handlers;
    ObserverId next = 1;
    unsigned providerGeneration = 0;

    // Handlers may add or remove observers while being called.
    void fire(Event event) {
        std::vector<ObserverId> ids;
        for (const auto& [id, entry] : handlers)
            if (entry.first == event)
                ids.push_back(id);
        for (ObserverId id : ids) {
            auto found = handlers.find(id);
            if (found == handlers.end())
                continue;
            auto handler = found->second.second;
            if (handler)
                handler();
        }
    }
};

namespace {

const SystemLayout& layoutInUse() {
    return Platform::current().locations;
}

std::string homeInUse() {
    return Platform::current().userDatabase->homeDirectoryOfCurrentUser().value_or("");
}

std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The layout's known application whose processes run this executable.
const KnownApplication* knownApplicationRunning(const SystemLayout& layout,
                                                const std::string& executable) {
    if (executable.empty())
        return nullptr;
    for (const auto& known : layout.knownApplications)
        for (const auto& alias : known.executableAliases)
            if (alias.front() == '/' ? alias == executable : alias == baseName(executable))
                return &known;
    return nullptr;
}

// Identifies one process; the bus names are fetched only when some process needs them.
class Identifier {
public:
    // `home` is the user's home folder when the caller knows it already.
    Identifier(const WorkspaceBuses& buses, EntryIndexCache& entries,
               std::optional<std::string> home = std::nullopt)
        : buses_(buses), layout_(layoutInUse()), entriesCache_(entries), home_(std::move(home)) {}

    // Without a provider the activation policy is not asked (it stays Prohibited); `askBus`
    // false leaves out the identifiers only the session bus knows.
    RunningApplication describe(const ProcessRecord& process, const DesktopInfoProvider* provider,
                                bool askBus = true) {
        RunningApplication app;
        app.processIdentifier = process.pid;
        // A replaced executable reads "<path> (deleted)".
        std::string executable = process.executable;
        if (executable.ends_with(" (deleted)"))
            executable.resize(executable.size() - 10);
        if (const auto bundle = bundles_.bundleContaining(process.executable)) {
            app.bundleIdentifier = bundle->identifier;
            app.bundleURL = Url::fileURLWithPath(bundle->path, true);
            app.localizedName = bundle->name;
        }
        const KnownApplication* known = knownApplicationRunning(layout_, executable);
        if (!app.bundleIdentifier && known)
            app.bundleIdentifier = known->identifier;
        if (!app.bundleIdentifier && askBus) {
            const auto& names = busNames();
            if (auto found = names.find(process.pid); found != names.end())
                app.bundleIdentifier = found->second;
        }
        std::optional<std::string> flatpak;
        if (!app.bundleIdentifier || entries()) {
            flatpak = flatpakApplicationId(process.pid);
            if (!app.bundleIdentifier)
                app.bundleIdentifier = flatpak;
        }
        if (!app.bundleURL && entries()) {
            const ApplicationDescription* entry = nullptr;
            if (flatpak)
                entry = entries()->byApplicationId(*flatpak);
            if (!entry)
                entry = entries()->byExecutablePath(executable);
            // The desktop that started it says which entry it started (through wrapper
            // scripts too).
            if (!entry)
                if (const auto id = launchedDesktopId(process.pid))
                    entry = entries()->byDesktopFileIds({*id + ".desktop"});
            if (!entry && known)
                entry = entries()->byDesktopFileIds(known->desktopEntryIds);
            if (!entry && !executable.empty())
                entry = entries()->byExecutableName(baseName(executable));
            if (entry)
                describeFromEntry(*entry, app);
        }
        if (!app.localizedName && !process.command.empty())
            app.localizedName = process.command;
        app.activationPolicy =
            provider ? provider->activationPolicyOf(process.pid) : ActivationPolicy::Prohibited;
        return app;
    }

    // The index of desktop entries in use; null when applications are bundles.
    std::shared_ptr<const EntryIndex> index() {
        entries();
        return index_;
    }

    // The entry of a window class, for a process that matched none.
    void describeByWindowClass(const std::string& windowClass, RunningApplication& app) {
        if (app.bundleURL || !entries())
            return;
        if (const auto* entry = entries()->byWindowClass(windowClass))
            describeFromEntry(*entry, app);
    }

private:
    static void describeFromEntry(const ApplicationDescription& entry, RunningApplication& app) {
        app.bundleURL = Url::fileURLWithPath(entry.path, false);
        if (!app.bundleIdentifier)
            app.bundleIdentifier = entry.identifier;
        if (entry.displayName)
            app.localizedName = entry.displayName;
    }

    const EntryIndex* entries() {
        if (layout_.applicationFormat != ApplicationFormat::DesktopEntries)
            return nullptr;
        if (!index_)
            index_ = entriesCache_.current(layout_, home_ ? *home_ : homeInUse());
        return index_.get();
    }

    const std::map<pid_t, std::string>& busNames() {
        if (!names_) {
            const QDBusConnection bus = buses_.session ? buses_.session() : QDBusConnection("");
            names_ = applicationNamesByProcess(bus);
        }
        return *names_;
    }

    const WorkspaceBuses& buses_;
    const SystemLayout& layout_;
    EntryIndexCache& entriesCache_;
    std::optional<std::string> home_;
    std::shared_ptr<const EntryIndex> index_;
    BundleFinder bundles_;
    std::optional<std::map<pid_t, std::string>> names_;
};

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Runs on the main thread: at once when already there, else queued to it.
void onMainThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

void openParentFolders(const std::vector<Url>& urls) {
    std::vector<std::string> opened;
    for (const Url& url : urls) {
        const std::string folder = parentFolder(url.path());
        if (std::find(opened.begin(), opened.end(), folder) != opened.end())
            continue;
        opened.push_back(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    }
}

// Hands the address to the desktop's opener and tells whether it took it. xdg-open runs the
// handler in the foreground when it starts one, so an opener still running after a moment has
// found its handler, and one that ended tells by its exit status. A small shell waits that
// moment and leaves the opener to run on its own: quitting this program never takes a browser
// down with it.
void openWithDesktop(const QUrl& address, QObject* context, Workspace::Shown shown) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        shown(QDesktopServices::openUrl(address));
        return;
    }
    const QString script = QStringLiteral(
        "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 & p=$!; i=0; while [ $i -lt 30 ]; do "
        "kill -0 $p 2>/dev/null || { wait $p; exit $?; }; sleep 0.1; i=$((i + 1)); done; exit 0");
    auto* process = new QProcess(context);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto told = std::make_shared<bool>(false);
    auto tell = [shown = std::move(shown), told, process](bool ok) {
        if (*told)
            return;
        *told = true;
        process->deleteLater();
        shown(ok);
    };
    QObject::connect(process, &QProcess::finished, context,
                     [tell](int code, QProcess::ExitStatus status) {
                         tell(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [tell](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            tell(false);
    });
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), script, opener,
                    QString::fromUtf8(address.toEncoded(QUrl::FullyEncoded))});
}

// Opens the folders that hold the files, each once; shown when any of them opened.
void openParentFoldersThen(const std::vector<Url>& urls, QObject* context, Workspace::Shown shown) {
    std::vector<std::string> folders;
    for (const Url& url : urls) {
        const std::string folder = parentFolder(url.path());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (folders.empty()) {
        shown(false);
        return;
    }
    struct Tally {
        std::size_t left;
        bool any = false;
        Workspace::Shown shown;
    };
    auto tally = std::make_shared<Tally>(Tally{folders.size(), false, std::move(shown)});
    for (const std::string& folder : folders)
        openWithDesktop(QUrl::fromLocalFile(QString::fromStdString(folder)), context,
                        [tally](bool ok) {
                            tally->any = tally->any || ok;
                            if (--tally->left == 0)
                                tally->shown(tally->any);
                        });
}

// Asks the file manager on the bus to show the files selected; answered(false) at once without
// a bus, or later when the call fails, answered(true) when the file manager took them.
void showItems(const QDBusConnection& bus, const std::vector<Url>& urls, QObject* context,
               std::function<void(bool)> answered) {
    if (!bus.isConnected()) {
        answered(false);
        return;
    }
    QStringList uris;
    for (const Url& url : urls)
        uris << QString::fromUtf8(
            QUrl::fromLocalFile(QString::fromStdString(url.path())).toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Starting the file manager may take a moment; its answer (or refusal) arrives later.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(!watcher->isError());
                     });
}

} // namespace

LinuxWorkspace::LinuxWorkspace(WorkspaceBuses buses)
    : buses_(std::move(buses)), observers_(std::make_shared<Observers>()),
      context_(std::make_unique<QObject>()), entries_(std::make_unique<EntryIndexCache>()) {}

LinuxWorkspace::~LinuxWorkspace() = default;

void LinuxWorkspace::setDesktopProvider(std::shared_ptr<DesktopInfoProvider> provider) {
    provider_ = std::move(provider);
    const unsigned generation = ++observers_->providerGeneration;
    if (!provider_)
        return;
    std::weak_ptr<Observers> weak = observers_;
    provider_->onCurrentDesktopChanged([weak, generation] {
        onMainThread([weak, generation] {
            auto observers = weak.lock();
            if (observers && observers->providerGeneration == generation)
                observers->fire(Event::ActiveSpaceChanged);
        });
    });
}

std::vector<RunningApplication> LinuxWorkspace::runningApplications() const {
    Identifier identifier(buses_, *entries_);
    std::vector<RunningApplication> apps;
    for (const ProcessRecord& process : currentUserProcesses())
        apps.push_back(identifier.describe(process, provider_.get()));
    return apps;
}

std::optional<RunningApplication>
LinuxWorkspace::runningApplicationWithProcessIdentifier(pid_t pid) const {
    const auto process = currentUserProcess(pid);
    if (!process)
        return std::nullopt;
    Identifier identifier(buses_, *entries_);
    return identifier.describe(*process, provider_.get());
}

std::optional<ActivationPolicy> LinuxWorkspace::activationPolicyOfProcess(pid_t pid) const {
    if (!currentUserProcess(pid))
        return std::nullopt;
    return provider_ ? provider_->activationPolicyOf(pid) : ActivationPolicy::Prohibited;
}

std::optional<ActivationPolicy>
LinuxWorkspace::activationPolicyOfProcess(pid_t pid, const WindowSnapshot& windows) const {
    const auto known = windows.activationPolicyOf(pid);
    if (!known)
        return activationPolicyOfProcess(pid);
    // A process with windows is no kernel thread: whose it is is all that is left to ask, and
    // the step asks it twice a second.
    struct stat info {};
    const std::string dir = "/proc/" + std::to_string(pid);
    if (pid <= 0 || ::stat(dir.c_str(), &info) != 0 || info.st_uid != ::getuid())
        return std::nullopt;
    return known;
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const {
    return frontmost(true);
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplicationBundle() const {
    return frontmost(false);
}

bool LinuxWorkspace::hasFrontmostApplication() const {
    if (!provider_)
        return false;
    // Whether there is one depends on the active window and its process, never on the entries:
    // the answer kept for the same active window holds, and the entry folders are not looked at.
    if (const auto generation = provider_->activeWindowGeneration()) {
        std::lock_guard lock(frontmostMutex_);
        if (frontmost_ && frontmost_->generation == *generation)
            return frontmost_->application.has_value();
    }
    return frontmost(false).has_value();
}

std::optional<RunningApplication> LinuxWorkspace::frontmost(bool whole) const {
    if (!provider_)
        return std::nullopt;
    // The bundle alone is kept while neither the active window nor the entries change: the
    // clipboard poll asks at every copy.
    const auto asked = whole ? std::nullopt : provider_->activeWindowGeneration();
    const bool keep = asked.has_value();
    const std::uint64_t generation = asked.value_or(0);
    std::optional<std::string> home;
    if (keep) {
        // Reading the user database costs more than the rest of the check; the home folder is
        // kept for as long as the same database is in use.
        const auto& users = Platform::current().userDatabase;
        std::lock_guard lock(frontmostMutex_);
        if (!homeOf_ || homeOf_->first.lock() != users)
            homeOf_.emplace(users, users ? users->homeDirectoryOfCurrentUser().value_or("") : "");
        home = homeOf_->second;
    }
    Identifier identifier(buses_, *entries_, home);
    std::shared_ptr<const void> index;
    if (keep) {
        index = identifier.index();
        std::lock_guard lock(frontmostMutex_);
        if (frontmost_ && frontmost_->generation == generation && frontmost_->entries == index)
            return frontmost_->application;
    }
    auto identify = [&]() -> std::optional<RunningApplication> {
        const auto pid = provider_->activeWindowPid();
        if (!pid) {
            // A Wayland desktop names the front application (its app_id), never its process.
            const auto windowClass = provider_->activeWindowClass();
            if (!windowClass)
                return std::nullopt;
            RunningApplication app;
            identifier.describeByWindowClass(*windowClass, app);
            return app;
        }
        const auto process = currentUserProcess(*pid);
        if (!process)
            return std::nullopt;
        RunningApplication app =
            identifier.describe(*process, whole ? provider_.get() : nullptr, whole);
        if (const auto windowClass = provider_->activeWindowClass())
            identifier.describeByWindowClass(*windowClass, app);
        return app;
    };
    auto app = identify();
    if (keep) {
        std::lock_guard lock(frontmostMutex_);
        frontmost_ = Frontmost{generation, index, app};
    }
    return app;
}

bool LinuxWorkspace::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(address);
}

void LinuxWorkspace::activateFileViewerSelectingURLs(const std::vector<Url>& urls) {
    if (urls.empty())
        return;
    QDBusConnection bus = buses_.session ? buses_.session() : QDBusConnection("");
    showItems(bus, urls, context_.get(), [urls](bool ok) {
        if (!ok)
            openParentFolders(urls);
    });
}

void LinuxWorkspace::openURLThen(const std::string& url, Shown shown) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty()) {
        shown(false);
        return;
    }
    openWithDesktop(address, context_.get(), std::move(shown));
}

void LinuxWorkspace::activateFileViewerSelectingURLsThen(const std::vector<Url>& urls,
                                                         Shown shown) {
    if (urls.empty()) {
        shown(false);
        return;
    }
    QObject* context = context_.get();
    QDBusConnection bus = buses_.session ? buses_.session() : QDBusConnection("");
    showItems(bus, urls, context, [urls, context, shown = std::move(shown)](bool ok) {
        if (ok)
            shown(true);
        else
            openParentFoldersThen(urls, context, shown);
    });
}

bool LinuxWorkspace::launchApplication(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (path.ends_with(".desktop") && S_ISREG(st.st_mode)) {
        const auto entry = DesktopEntry::read(path);
        if (!entry)
            return false;
        const auto arguments = launchArguments(*entry, path);
        if (!arguments)
            return false;
        QStringList rest;
        for (std::size_t i = 1; i < arguments->size(); ++i)
            rest << QString::fromStdString((*arguments)[i]);
        QString folder = QString::fromStdString(entry->string("Path").value_or(""));
        if (folder.isEmpty())
            folder = QString::fromStdString(homeInUse());
        return QProcess::startDetached(QString::fromStdString(arguments->front()), rest, folder);
    }
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return QProcess::startDetached(QString::fromStdString(path), {},
                                       QString::fromStdString(homeInUse()));
    return openURL(Url::fileURLWithPath(path, S_ISDIR(st.st_mode)).absoluteString());
}

bool LinuxWorkspace::showPreview(const std::string& path) {
    QDBusConnection bus = buses_.session ? buses_.session() : QDBusConnection("");
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString previewer = QStringLiteral("org.gnome.NautilusPreviewer");
    if (!bus.interface()->isServiceRegistered(previewer).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(previewer, "/org/gnome/NautilusPreviewer",
                                                       previewer, "ShowFile");
    call << QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded()) << 0
         << false;
    bus.asyncCall(call);
    return true;
}

void LinuxWorkspace::showPreviewThen(const std::string& path, Shown shown) {
    QDBusConnection bus = buses_.session ? buses_.session() : QDBusConnection("");
    const QString previewer = QStringLiteral("org.gnome.NautilusPreviewer");
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(previewer).value()) {
        shown(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(previewer, "/org/gnome/NautilusPreviewer",
                                                       previewer, "ShowFile");
    call << QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded()) << 0
         << false;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [watcher, shown = std::move(shown)] {
                         watcher->deleteLater();
                         shown(!watcher->isError());
                     });
}

std::optional<std::string> LinuxWorkspace::fullPathForApplication(const std::string& name) const {
    if (name.empty())
        return std::nullopt;
    if (name[0] == '/')
        return exists(name) ? std::optional<std::string>(name) : std::nullopt;
    const SystemLayout& layout = layoutInUse();
    if (layout.applicationFormat == ApplicationFormat::DesktopEntries) {
        // A desktop-file id, with or without its ".desktop", in the user's folder first.
        if (name.find('/') != std::string::npos)
            return std::nullopt;
        const std::string home = homeInUse();
        std::vector<std::string> folders{layout.localApplicationsFolder(home)};
        for (auto& folder : layout.systemApplicationFolders(home))
            folders.push_back(std::move(folder));
        const std::string id = name.ends_with(".desktop") ? name : name + ".desktop";
        for (const auto& folder : folders)
            if (!folder.empty() && exists(folder + "/" + id))
                return folder + "/" + id;
        return std::nullopt;
    }
    const std::string folder = layout.applicationsFolder;
    for (const std::string& candidate : {folder + "/" + name, folder + "/" + name + ".app"})
        if (exists(candidate))
            return candidate;
    return std::nullopt;
}

ObserverId LinuxWorkspace::addWillSleepObserver(std::function<void()> handler) {
    startSleepMonitor();
    return addObserver(Event::WillSleep, std::move(handler));
}

ObserverId LinuxWorkspace::addDidWakeObserver(std::function<void()> handler) {
    startSleepMonitor();
    return addObserver(Event::DidWake, std::move(handler));
}

ObserverId LinuxWorkspace::addActiveSpaceDidChangeObserver(std::function<void()> handler) {
    return addObserver(Event::ActiveSpaceChanged, std::move(handler));
}

void LinuxWorkspace::removeObserver(ObserverId id) {
    observers_->handlers.erase(id);
}

ObserverId LinuxWorkspace::addObserver(Event event, std::function<void()> handler) {
    const ObserverId id = observers_->next++;
    observers_->handlers.emplace(id, std::make_pair(event, std::move(handler)));
    return id;
}

void LinuxWorkspace::startSleepMonitor() {
    if (sleepMonitor_)
        return;
    QDBusConnection bus = buses_.system ? buses_.system() : QDBusConnection("");
    std::weak_ptr<Observers> weak = observers_;
    sleepMonitor_ = new LogindSleepMonitor(
        bus,
        [weak](bool start) {
            if (auto observers = weak.lock())
                observers->fire(start ? Event::WillSleep : Event::DidWake);
        },
        context_.get());
    if (QCoreApplication* app = QCoreApplication::instance())
        if (QThread::currentThread() != app->thread())
            context_->moveToThread(app->thread());
}

} // namespace platform::linuxbackend
