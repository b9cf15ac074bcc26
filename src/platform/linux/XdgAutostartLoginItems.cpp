#include "platform/linux/XdgAutostartLoginItems.h"

#include "base/UnicodeText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace platform::linuxbackend {

namespace {

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

// An identifier becomes a file name: it must not reach out of the folder.
bool isPlainName(const std::string& identifier) {
    return !identifier.empty() && identifier != "." && identifier != ".." &&
           identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(std::string autostartFolder, std::string program)
    : folder_(std::move(autostartFolder)), program_(std::move(program)) {}

std::string XdgAutostartLoginItems::defaultAutostartFolder(const UserDatabase& users) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(config))
        return std::string(config) + "/autostart";
    std::string home;
    if (const char* variable = std::getenv("HOME"); isAbsolute(variable))
        home = variable;
    else if (auto record = users.homeDirectoryOfCurrentUser();
             record && isAbsolute(record->c_str()))
        home = *record;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.empty() || home == "/")
        return {};
    return home + "/.config/autostart";
}

bool XdgAutostartLoginItems::isAvailable() const {
    return !folder_.empty() && !program_.empty() && !execArgument(program_).empty();
}

std::string XdgAutostartLoginItems::entryPath(const std::string& identifier) const {
    return folder_ + "/" + identifier + ".desktop";
}

std::string XdgAutostartLoginItems::programBesideThisOne(const std::string& name) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return {};
    self.resize(static_cast<std::size_t>(length));
    const auto slash = self.rfind('/');
    if (self.front() != '/' || slash == std::string::npos)
        return {};
    return self.substr(0, slash + 1) + name;
}

std::string XdgAutostartLoginItems::unavailableReason() const {
    if (program_.empty() || !execArgument(program_).empty())
        return {};
    return platform::isWellFormedUtf8(program_)
               ? "Tolvane cannot start at login from where it is installed: the folder's name "
                 "holds a control character, which a login entry cannot name. Move Tolvane to "
                 "another folder to use this."
               : "Tolvane cannot start at login from where it is installed: the folder's name is "
                 "not valid UTF-8 text, which a login entry cannot name. Move Tolvane to a "
                 "folder with a plain-text name to use this.";
}

std::string XdgAutostartLoginItems::execLine(const std::string& program) {
    const std::string argument = execArgument(program);
    if (argument.empty())
        return {};
    return (program.find('%') != std::string::npos ? "env " : "") + argument;
}

std::string XdgAutostartLoginItems::execArgument(const std::string& argument) {
    if (!platform::isWellFormedUtf8(argument))
        return {};
    // Inside double quotes '"', '`', '$' and '\' take a backslash; then the value's own
    // escapes double every backslash; '%' is a field code unless doubled.
    std::string quoted = "\"";
    for (char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return {};
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string XdgAutostartLoginItems::entryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tolvane Launcher\n"
           "Comment=Starts Tolvane when you log in\n"
           "Exec=" +
           execLine(program) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItems::setEnabled(const std::string& identifier, bool enabled) {
    if (!isAvailable() || !isPlainName(identifier))
        return false;
    const std::string path = entryPath(identifier);
    if (!enabled) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            return true;
        return false;
    }
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        return false;
    // Written beside the old entry and renamed over it: a session that starts meanwhile sees
    // the old entry or the new one, never half of one.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = entryText(program_);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool XdgAutostartLoginItems::isEnabled(const std::string& identifier) const {
    if (!isPlainName(identifier))
        return false;
    return QFileInfo(QString::fromStdString(entryPath(identifier))).isFile();
}

} // namespace platform::linuxbackend
