/*
 * Gathers the window-free parts of the update check: the installed version from Config.ini, the
 * local and web locations of the version file, and user messages built through LookupMessage. A
 * fetched answer at VersionFile is read and deleted by TakeVersionLine, checked by
 * ParseVersionAnswer, then passed with InstalledVersion to Compare; a failed fetch is worded by
 * FailureText instead.
 */
#include "update/UpdateCheck.h"

#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "update/VersionAnswer.h"

#include <QFile>

namespace UpdateCheck {

QString InstalledVersion() {
    // With no VersionCode, the "0" default differs from any real published line, so Compare
    // reports a new version.
    return IniFile(ProgramFolder::resolve(QStringLiteral("Config.ini")))
        .readString(QStringLiteral("PRL"), QStringLiteral("VersionCode"), QStringLiteral("0"));
}

QString VersionFile() { return ProgramFolder::resolve(QStringLiteral("version.upd")); }

QString VersionFileAddress(const QString& webSiteHost) { return webSiteHost + QStringLiteral("/version.upd"); }

QString DownloadPage(const QString& webSiteHost) {
    return QStringLiteral("http://") + webSiteHost + QStringLiteral("/download.html");
}

std::optional<QString> TakeVersionLine(const QString& fileName) {
    QFile file(fileName);
    QByteArray bytes;
    // If opening fails, bytes stay empty, which ParseVersionAnswer rejects as a blank first line.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    // The file is removed even when it could not be read, so a later check never parses a stale
    // answer.
    QFile::remove(fileName);
    return ParseVersionAnswer(bytes);
}

// Plain string equality: a published "1.2 " against an installed "1.2" counts as new, since the
// parsed line keeps its blanks.
Outcome Compare(const QString& installed, const QString& published) {
    // The two result lines are shown one under the other.
    if (installed == published)
        return {false, LookupMessage(QStringLiteral("No Updates"), QStringLiteral("NoUpdate")) + u'\n' +
                           LookupMessage(QStringLiteral("You have the last version"), QStringLiteral("LastVerConf"))};
    return {true, LookupMessage(QStringLiteral("There is a new version avaible"), QStringLiteral("YesUpdate")) + u'\n' +
                      LookupMessage(QStringLiteral("¿Go to download page?"), QStringLiteral("WantDown"))};
}

QString FailureText(const THTTPGet::Failure& failure) {
    switch (failure.kind) {
    case THTTPGet::Failure::ServerStatus:
        return LookupMessage(QStringLiteral("The update server answered with error %1."),
                             QStringLiteral("UpdateStatus"))
            .arg(failure.status);
    case THTTPGet::Failure::TooLarge:
        return LookupMessage(QStringLiteral("The update server's answer is too large to be a version file."),
                             QStringLiteral("UpdateTooLarge"));
    case THTTPGet::Failure::TimedOut:
        return LookupMessage(QStringLiteral("The update server did not answer in time."),
                             QStringLiteral("UpdateTimeout"));
    case THTTPGet::Failure::Unreadable: return UnreadableAnswerText();
    case THTTPGet::Failure::NoConnection:
    // These kinds, and any kind not listed, end at the connection message below.
    case THTTPGet::Failure::NotWritten: break;
    }
    return LookupMessage(QStringLiteral("You are not connected to internet"), QStringLiteral("UpdateError"));
}

QString UnreadableAnswerText() {
    return LookupMessage(QStringLiteral("The update server's answer could not be read."),
                         QStringLiteral("UpdateUnread"));
}

} // namespace UpdateCheck
