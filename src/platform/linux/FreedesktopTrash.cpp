#include "platform/linux/FreedesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::linuxbackend {

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The Trash folder an item moved to, when its place is <trash>/files/<name> and <trash> is a
// Trash folder by name: the home Trash, ".Trash-<uid>" or ".Trash/<uid>" of a volume.
std::string trashFolderOf(const std::string& itemInTrash, const std::string& homeTrash) {
    const std::string files = parentOf(itemInTrash);
    if (nameOf(files) != "files")
        return {};
    const std::string trash = parentOf(files);
    const std::string uid = std::to_string(::getuid());
    if (trash == homeTrash || nameOf(trash) == ".Trash-" + uid ||
        (nameOf(trash) == uid && nameOf(parentOf(trash)) == ".Trash"))
        return trash;
    return {};
}

} // namespace

bool FreedesktopTrash::trashItem(const std::string& path) {
    if (path.empty() || path.front() != '/' || path == "/" || !exists(path))
        return false;
    // Without the data home the move would land in a folder no file manager looks at.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const std::string homeTrash = QDir::cleanPath(dataHome).toStdString() + "/Trash";

    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(path), &inTrash))
        return false;
    const std::string where = inTrash.toStdString();
    const bool gone = !exists(path);
    const bool arrived = !where.empty() && exists(where);
    const std::string trash = arrived ? trashFolderOf(where, homeTrash) : std::string();
    const bool described =
        !trash.empty() && exists(trash + "/info/" + nameOf(where) + ".trashinfo");
    if (gone && arrived && described)
        return true;
    // Somewhere else, or without its information: put it back where it was.
    if (gone && arrived && ::rename(where.c_str(), path.c_str()) == 0 && !trash.empty())
        std::remove((trash + "/info/" + nameOf(where) + ".trashinfo").c_str());
    return false;
}

} // namespace platform::linuxbackend
