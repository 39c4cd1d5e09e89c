/*
 * Finds the desktop id of the mailto: handler. It asks xdg-mime first. When that fails, or names
 * an id with no desktop file, it scans the mimeapps.list files in order and takes the first listed
 * id that is a plain desktop id with a file.
 */
#include "MailtoHandler.h"

#include "DesktopEntry.h"
#include "platform/IniFile.h"
#include "platform/XdgFolders.h"

#include <QProcess>

namespace MailHandover {
namespace {

// The files that name default applications, most important first.
QStringList mimeappsLists() {
    // The user's config folder comes first, then the system config folders, then the applications
    // folders of the data folders.
    QStringList files;
    files.append(XdgFolders::configHome() + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : XdgFolders::configDirs())
        files.append(dir + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : XdgFolders::dataDirs())
        files.append(dir + QStringLiteral("/applications/mimeapps.list"));
    return files;
}

std::optional<QString> askXdgMime() {
    QProcess process;
    process.setProgram(QStringLiteral("xdg-mime"));
    process.setArguments(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // Null standard input keeps the tool from waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // It gets 5 seconds to start and 10 to finish; a tool that hangs is killed and given one more
    // second.
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Only the first line of output is read, and it must be a plain desktop id.
    const QString id = QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (!isPlainDesktopId(id))
        return std::nullopt;
    return id;
}

std::optional<QString> readMimeappsLists() {
    for (const QString& file : mimeappsLists()) {
        const QString value = IniFile(file).readString(QStringLiteral("Default Applications"),
                                                       QStringLiteral("x-scheme-handler/mailto"), {});
        // One value may list several ids separated by ';'; the first with a desktop file wins.
        for (const QString& id : value.split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = id.trimmed();
            if (isPlainDesktopId(trimmed) && desktopFilePath(trimmed))
                return trimmed;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> defaultMailtoHandler() {
    if (auto id = askXdgMime(); id && desktopFilePath(*id))
        return id;
    return readMimeappsLists();
}

} // namespace MailHandover
