/*
 * Hands files to the user through the clipboard or the file manager. Both paths first turn each
 * name into an absolute file address. The clipboard gets a new QMimeData with a uri list and the
 * GNOME copied-files text. showInFileManager calls FileManager1's ShowItems when the session bus
 * offers that service, and otherwise opens the first file's folder.
 */
#include "FileHandOff.h"

#include "DesktopOpener.h"
#include "SessionBus.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace FileHandOff {
namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

QList<QUrl> fileUrls(const QStringList& files) {
    QList<QUrl> urls;
    // Relative names are resolved against the current directory.
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    return urls;
}

} // namespace

QMimeData* filesAsMimeData(const QStringList& files) {
    auto* data = new QMimeData;
    const QList<QUrl> urls = fileUrls(files);
    data->setUrls(urls);
    // The word copy on the first line, then one encoded address per line.
    QByteArray copied = "copy";
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return data;
}

void putOnClipboard(const QStringList& files) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(filesAsMimeData(files));
}

bool showInFileManager(const QStringList& files) {
    if (files.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && SessionBus::offers(bus, kFileManagerService)) {
        QStringList uris;
        for (const QUrl& url : fileUrls(files))
            uris << QString::fromUtf8(url.toEncoded());
        QDBusMessage call =
            QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                           kFileManagerService, QStringLiteral("ShowItems"));
        // ShowItems takes the address list and a startup id, left empty here.
        call << uris << QString();
        // Not waited for: a file manager that starts slowly must not hold up
        // the window.
        if (bus.send(call))
            return true;
    }
    // Also reached when the bus call could not be sent.
    return DesktopOpener::current().openUrl(QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath()));
}

} // namespace FileHandOff
