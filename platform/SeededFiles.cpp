#include "SeededFiles.h"

#include "IniFile.h"
#include "QtSafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace SeededFiles {
namespace {

// Relative name -> hash of the shipped content the copy was made from, or
// kUsersOwn once the user changed the copy.
using Record = QMap<QString, QByteArray>;
const QByteArray kUsersOwn = QByteArrayLiteral("changed-by-the-user");

QByteArray contentHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

Record readRecord(const QString& targetDir) {
    Record record;
    QFile file(recordPath(targetDir));
    if (!file.open(QIODevice::ReadOnly))
        return record;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            record.insert(QString::fromUtf8(line.mid(blank + 1)), line.left(blank));
    }
    return record;
}

void writeRecord(const QString& targetDir, const Record& record) {
    QByteArray content;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        content += it.value() + ' ' + it.key().toUtf8() + '\n';
    files::ReplaceFile(recordPath(targetDir), content);
}

bool replaceWith(const QString& source, const QString& target) {
    QFile from(source);
    return from.open(QIODevice::ReadOnly) && files::ReplaceFile(target, from.readAll());
}

// One shipped file of a refreshed folder and what to do with its copy.
void refreshFile(const QString& shipped, const QString& copy, const QString& name, Record& record) {
    const QByteArray shippedHash = contentHash(shipped);
    const QByteArray copyHash = contentHash(copy);
    const bool languageFile = name.startsWith(QLatin1String("Languages/"), Qt::CaseInsensitive);
    const bool unchanged = copyHash.isEmpty() || copyHash == shippedHash ||
                           (record.contains(name) ? record.value(name) == copyHash : !languageFile);
    if (unchanged) {
        if (copyHash != shippedHash && !replaceWith(shipped, copy))
            return;
        record.insert(name, shippedHash);
        return;
    }
    record.insert(name, kUsersOwn);
    if (languageFile)
        addMissingKeys(copy, shipped);
}

QString withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

} // namespace

QString recordPath(const QString& targetDir) { return withSlash(targetDir) + QStringLiteral(".seeded"); }

bool addMissingKeys(const QString& path, const QString& shipped) {
    IniFile copy(path);
    const QString missing = QStringLiteral("\x01missing");
    bool added = false;
    for (const IniFile::Entry& entry : IniFile(shipped).entries()) {
        if (copy.readString(entry.section, entry.key, missing) == missing) {
            copy.writeString(entry.section, entry.key, entry.value);
            added = true;
        }
    }
    return added;
}

void refresh(const QString& sourceDir, const QString& targetDir) {
    const QString source = withSlash(sourceDir);
    const QString target = withSlash(targetDir);
    Record record = readRecord(target);
    for (const QString& folder : {QStringLiteral("Languages"), QStringLiteral("help")}) {
        QDirIterator it(source + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString shipped = it.next();
            const QString name = shipped.mid(source.size());
            QDir().mkpath(QFileInfo(target + name).absolutePath());
            refreshFile(shipped, target + name, name, record);
        }
    }
    writeRecord(target, record);
}

} // namespace SeededFiles
