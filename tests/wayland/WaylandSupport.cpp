#include "wayland/WaylandSupport.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace wl {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void collectWindows(const QJsonObject& node, qint64 pid, std::vector<long>& out) {
    if (node.value("pid").toInteger(-1) == pid &&
        (node.value("type") == "con" || node.value("type") == "floating_con"))
        out.push_back(node.value("id").toInteger());
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(children).toArray())
            collectWindows(child.toObject(), pid, out);
}

} // namespace

bool haveSway() {
    return set("WAYLAND_DISPLAY") && set("SWAYSOCK");
}

bool haveWeston() {
    return set("TOLVANE_WESTON_DISPLAY");
}

std::string westonDisplay() {
    return haveWeston() ? std::getenv("TOLVANE_WESTON_DISPLAY") : "";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void settle(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

std::string run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return p.readAllStandardOutput().toStdString();
}

bool sway(const QStringList& command) {
    const std::string reply = run("swaymsg", command);
    return reply.find("\"success\": true") != std::string::npos ||
           (reply.empty() && !command.isEmpty());
}

QImage screenshot() {
    testing_support::TempDir dir;
    const std::string file = dir / "screen.png";
    run("grim", {QString::fromStdString(file)});
    return QImage(QString::fromStdString(file));
}

namespace {
void describe(const QJsonObject& node, int depth, std::string& out) {
    const QString type = node.value("type").toString();
    if (type == "con" || type == "floating_con")
        out += std::string(depth, ' ') + type.toStdString() + " \"" +
               node.value("name").toString().toStdString() +
               "\" app_id=" + node.value("app_id").toString().toStdString() +
               " pid=" + std::to_string(node.value("pid").toInteger()) + "\n";
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(children).toArray())
            describe(child.toObject(), depth + 1, out);
}
} // namespace

std::string swayWindows() {
    const auto tree = QJsonDocument::fromJson(
        QByteArray::fromStdString(run("swaymsg", {"-r", "-t", "get_tree"})));
    std::string out;
    describe(tree.object(), 0, out);
    return out;
}

std::vector<long> swayWindowsOf(qint64 pid) {
    const auto tree = QJsonDocument::fromJson(
        QByteArray::fromStdString(run("swaymsg", {"-r", "-t", "get_tree"})));
    std::vector<long> out;
    collectWindows(tree.object(), pid, out);
    return out;
}

Child::Child(const QString& program, const QStringList& arguments,
             const std::map<QString, QString>& environment) {
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    process_.waitForStarted(10000);
}

Child::~Child() {
    stop();
}

std::string Child::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    return process_.readAll().toStdString();
}

std::unique_ptr<Child> startWhiteClient(const std::string& pressLog) {
    return std::make_unique<Child>(
        TOLVANE_WAYLAND_WHITE_CLIENT_HELPER, QStringList{},
        std::map<QString, QString>{{"TOLVANE_WHITE_CLIENT_LOG", QString::fromStdString(pressLog)},
                                   {"QT_QPA_PLATFORM", "wayland"},
                                   {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"}});
}

std::unique_ptr<Child> startCopier(const std::map<std::string, std::string>& types, bool silent) {
    QString offered;
    for (const auto& [type, bytes] : types)
        offered += (offered.isEmpty() ? "" : "|") + QString::fromStdString(type + "\t" + bytes);
    std::map<QString, QString> env{{"TOLVANE_COPIER_TYPES", offered}};
    if (silent)
        env["TOLVANE_COPIER_SILENT"] = "1";
    return std::make_unique<Child>(TOLVANE_WAYLAND_COPIER_HELPER, QStringList{}, env);
}

std::unique_ptr<Child> startProgram(testing_support::TempDir& dir,
                                    const std::map<std::string, bool>& bools,
                                    const std::map<std::string, std::string>& strings,
                                    const std::string& waylandDisplay) {
    const std::string config = dir.makeDir("config");
    dir.makeDir("home/.local/share");
    {
        platform::UserDefaults defaults(config + "/com.drevalo.Tolvane.plist");
        defaults.setBool(true, "StartMessageAlertSuppression");
        for (const auto& [key, value] : bools)
            defaults.setBool(value, key);
        for (const auto& [key, value] : strings)
            defaults.setObject(platform::PlistValue(value), key);
        defaults.synchronize();
    }
    return std::make_unique<Child>(
        TOLVANE_PROGRAM, QStringList{},
        std::map<QString, QString>{{"HOME", QString::fromStdString(dir / "home")},
                                   {"XDG_CONFIG_HOME", QString::fromStdString(config)},
                                   {"WAYLAND_DISPLAY", QString::fromStdString(waylandDisplay)},
                                   {"QT_QPA_PLATFORM", "wayland"}});
}

bool storedBool(testing_support::TempDir& dir, const std::string& key) {
    platform::UserDefaults defaults(dir / "config/com.drevalo.Tolvane.plist");
    return defaults.boolForKey(key);
}

} // namespace wl
