#pragma once
// The user's and the system's folders of the XDG base directory rules:
// where desktop files, settings, caches and the user's data live. A
// variable that is unset, empty or not an absolute path takes its default.

#include <QString>
#include <QStringList>

namespace XdgFolders {

QString dataHome();   // $XDG_DATA_HOME, ~/.local/share
QString configHome(); // $XDG_CONFIG_HOME, ~/.config
QString cacheHome();  // $XDG_CACHE_HOME, ~/.cache
QString stateHome();  // $XDG_STATE_HOME, ~/.local/state
// The user's data folder first, then $XDG_DATA_DIRS.
QStringList dataDirs();
// $XDG_CONFIG_DIRS, /etc/xdg.
QStringList configDirs();

} // namespace XdgFolders
