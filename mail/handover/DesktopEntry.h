#pragma once
// Desktop entries (the ".desktop" files that describe installed programs):
// finding one by its id and reading the command line it starts.

#include <QString>
#include <QStringList>

#include <optional>

namespace MailHandover {

// A bare file name ending in ".desktop", as handler lists give them.
bool isPlainDesktopId(const QString& id);
// Where the desktop file of an id lives, searched in the XDG data folders.
std::optional<QString> desktopFilePath(const QString& desktopId);
// The value of a key of a desktop file's main group, as written.
std::optional<QString> readMainGroupKey(const QString& desktopFilePath, const QString& key);
// The Exec line of a desktop file's main group, as written.
std::optional<QString> readExec(const QString& desktopFilePath);
// Splits an Exec line into its arguments by the desktop entry rules
// (string escapes, double quotes); empty when the line is malformed.
QStringList splitExec(const QString& exec);

} // namespace MailHandover
