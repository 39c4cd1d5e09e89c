/*
 * Resolves the XDG base folders from their environment variables, falling back to fixed defaults.
 * Single folders go through homeRelative, search lists through pathList, and dataDirs puts the
 * user's data folder before the system list.
 */
#include "XdgFolders.h"

#include <QDir>

namespace XdgFolders {
namespace {

QString homeRelative(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is treated as unset, so the default under the home folder is used instead.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1String(fallback);
}

QStringList pathList(const char* variable, const char* fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = QLatin1String(fallback);
    QStringList dirs;
    // Example: "/opt/share::share" gives only "/opt/share", since the empty part is skipped and
    // the relative one dropped.
    for (const QString& dir : value.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir);
    }
    return dirs;
}

} // namespace

QString dataHome() { return homeRelative("XDG_DATA_HOME", "/.local/share"); }

QString configHome() { return homeRelative("XDG_CONFIG_HOME", "/.config"); }

QString cacheHome() { return homeRelative("XDG_CACHE_HOME", "/.cache"); }

QString stateHome() { return homeRelative("XDG_STATE_HOME", "/.local/state"); }

QStringList configDirs() { return pathList("XDG_CONFIG_DIRS", "/etc/xdg"); }

QStringList dataDirs() {
    QStringList dirs{dataHome()};
    dirs += pathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return dirs;
}

} // namespace XdgFolders
