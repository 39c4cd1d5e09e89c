#include "update/UpdateCheck.h"

#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QFile>

namespace UpdateCheck {

QString InstalledVersion() {
    return IniFile(ProgramFolder::resolve(QStringLiteral("Config.ini"))).readString(QStringLiteral("PRL"), QStringLiteral("VersionCode"), QStringLiteral("0"));
}

QString VersionFile() {
    return ProgramFolder::resolve(QStringLiteral("version.upd"));
}

QString VersionFileAddress(const QString& webSiteHost) {
    return webSiteHost + QStringLiteral("/version.upd");
}

QString DownloadPage(const QString& webSiteHost) {
    return QStringLiteral("http://") + webSiteHost + QStringLiteral("/download.html");
}

QString TakeFirstLine(const QString& fileName) {
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    QFile::remove(fileName);
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    const qsizetype cr = line.indexOf('\r');
    if (cr >= 0)
        line.truncate(cr);
    return QString::fromUtf8(line);
}

Outcome Compare(const QString& installed, const QString& published) {
    // The two result lines are shown one under the other.
    if (installed == published)
        return {false, LookupMessage(QStringLiteral("No Updates"), QStringLiteral("NoUpdate")) + u'\n' +
                           LookupMessage(QStringLiteral("You have the last version"), QStringLiteral("LastVerConf"))};
    return {true, LookupMessage(QStringLiteral("There is a new version avaible"), QStringLiteral("YesUpdate")) + u'\n' +
                      LookupMessage(QStringLiteral("¿Go to download page?"), QStringLiteral("WantDown"))};
}

} // namespace UpdateCheck
