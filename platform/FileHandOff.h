#pragma once
// Putting a file at the user's hand when no program takes it from us: the
// file manager shows it selected, and the clipboard holds it as a file, so
// that Ctrl+V in a web mail's compose page, a chat or a folder attaches or
// copies it.

#include <QStringList>

class QMimeData;

namespace FileHandOff {

// The files as the clipboard and drag and drop carry them: their file
// addresses (text/uri-list) and the form that GNOME-style file managers
// paste ("x-special/gnome-copied-files"). The caller owns the result.
QMimeData* filesAsMimeData(const QStringList& files);

// Puts the files on the clipboard.
void putOnClipboard(const QStringList& files);

// Asks the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus) to show the files selected; without one, the first file's
// folder is opened with the desktop's opener. False when neither worked.
bool showInFileManager(const QStringList& files);

} // namespace FileHandOff
