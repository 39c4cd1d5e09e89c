/*
 * Copies the shipped files of the Languages and help folders into a per-user folder and keeps
 * those copies current without losing what the user changed. refresh walks both folders, and
 * refreshFile decides for each file whether its copy still holds the shipped content it was made
 * from, by comparing SHA-256 hashes with the record kept in ".seeded". A copy judged unchanged is
 * replaced by the shipped file; a changed one is marked as the user's own. For a language file the
 * shipped file is also kept under ".seeded-values", and a changed copy first takes over the new
 * values of the keys the user left alone. The record is read once, updated in memory for every
 * file and written back once at the end.
 */
#include "SeededFiles.h"

#include "IniFile.h"
#include "QtSafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

namespace SeededFiles {
namespace {

// Relative name -> hash of the shipped content the copy was made from, or
// kUsersOwn once the user changed the copy.
using Record = QMap<QString, QByteArray>;
// Not a hex string, so it never equals a content hash: a copy marked with it stays the user's own
// until it comes to match the shipped file again.
const QByteArray kUsersOwn = QByteArrayLiteral("changed-by-the-user");

// An empty result means the file could not be opened, which refreshFile reads as "no copy yet".
QByteArray contentHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Each line is "<hash> <name>", split at the first blank so that names with blanks stay whole. A
// missing file gives an empty record, and lines without a blank or starting with one are skipped,
// including the empty piece after the final newline.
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

// Writes one "<hash> <name>" line per entry, in the map's key order, in the format readRecord
// parses, replacing the whole file. Entries are only ever added, never removed.
void writeRecord(const QString& targetDir, const Record& record) {
    QByteArray content;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        content += it.value() + ' ' + it.key().toUtf8() + '\n';
    files::ReplaceFile(recordPath(targetDir), content);
}

// Fails without touching target when the source cannot be opened; otherwise the result is that of
// ReplaceFile.
bool replaceWith(const QString& source, const QString& target) {
    QFile from(source);
    return from.open(QIODevice::ReadOnly) && files::ReplaceFile(target, from.readAll());
}

// The values of an INI file by lower-cased section and key; the last of
// a repeated key counts.
QHash<QString, QString> valuesByKey(const QString& path) {
    QHash<QString, QString> values;
    for (const IniFile::Entry& entry : IniFile(path).entries())
        values.insert(entry.section.toLower() + u'\n' + entry.key.toLower(), entry.value);
    return values;
}

// One shipped file of a refreshed folder and what to do with its copy.
void refreshFile(const QString& shipped, const QString& copy, const QString& name, Record& record,
                 const QString& shippedValues) {
    const QByteArray shippedHash = contentHash(shipped);
    const QByteArray copyHash = contentHash(copy);
    const bool languageFile = name.startsWith(QLatin1String("Languages/"), Qt::CaseInsensitive);
    // A copy counts as unchanged when it is missing, already equals the shipped file, or still has
    // the hash recorded for it. A file with no record entry counts as unchanged unless it is a
    // language file, whose unrecorded copy may hold the user's texts. For example, recorded hash
    // A, copy hash A and shipped hash B give unchanged, so the copy is replaced by B.
    const bool unchanged = copyHash.isEmpty() || copyHash == shippedHash ||
                           (record.contains(name) ? record.value(name) == copyHash : !languageFile);
    if (unchanged) {
        // Replaces the copy only when the contents differ. If replacing fails, the record keeps
        // its old entry, so the next refresh tries again.
        if (copyHash != shippedHash && !replaceWith(shipped, copy))
            return;
        record.insert(name, shippedHash);
    } else {
        record.insert(name, kUsersOwn);
    }
    // A language file's shipped values are kept beside the record. Nothing
    // new shipped since the last refresh: nothing to follow or to learn, so
    // an ordinary start writes nothing.
    if (!languageFile || contentHash(shippedValues) == shippedHash)
        return;
    // The order matters: the kept file must still hold the previous version's values while
    // followShippedKeys compares against them, and only afterwards is it overwritten with the new
    // shipped file.
    if (!unchanged)
        followShippedKeys(copy, shipped, shippedValues);
    // The kept file mirrors the shipped name below ".seeded-values", and its subfolders may not
    // exist yet.
    QDir().mkpath(QFileInfo(shippedValues).absolutePath());
    replaceWith(shipped, shippedValues);
}

// Lets callers pass folders with or without a trailing slash; refresh then cuts relative names
// from full paths by the length of the source prefix.
QString withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

} // namespace

QString recordPath(const QString& targetDir) { return withSlash(targetDir) + QStringLiteral(".seeded"); }

QString shippedValuesPath(const QString& targetDir, const QString& name) {
    // For example, target "/data/app" and name "Languages/x.ini" give
    // "/data/app/.seeded-values/Languages/x.ini".
    return withSlash(targetDir) + QStringLiteral(".seeded-values/") + name;
}

bool followShippedKeys(const QString& path, const QString& shipped, const QString& previouslyShipped) {
    IniFile copy(path);
    const QHash<QString, QString> before =
        previouslyShipped.isEmpty() ? QHash<QString, QString>() : valuesByKey(previouslyShipped);
    // Tells a key the copy lacks from one it holds with an empty value.
    const QString missing = QStringLiteral("\x01missing");
    bool changed = false;
    for (const IniFile::Entry& entry : IniFile(shipped).entries()) {
        const QString value = copy.readString(entry.section, entry.key, missing);
        const auto shippedBefore = before.constFind(entry.section.toLower() + u'\n' + entry.key.toLower());
        // A value the copy holds is the user's own when the previous shipped file lacked the key
        // or shipped another value. For example, with previous "Hi", copy "Hi" and new "Hello",
        // the key takes "Hello"; a copy holding "Hey" keeps it.
        const bool usersOwn = value != missing && (shippedBefore == before.cend() || *shippedBefore != value);
        // Keys that already hold the shipped value are skipped, so a file already up to date is
        // not written and the result stays false.
        if (usersOwn || value == entry.value)
            continue;
        copy.writeString(entry.section, entry.key, entry.value);
        changed = true;
    }
    return changed;
}

void refresh(const QString& sourceDir, const QString& targetDir) {
    const QString source = withSlash(sourceDir);
    const QString target = withSlash(targetDir);
    Record record = readRecord(target);
    for (const QString& folder : {QStringLiteral("Languages"), QStringLiteral("help")}) {
        QDirIterator it(source + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString shipped = it.next();
            // The name is relative to sourceDir, such as "help/index.html". It serves both as the
            // record key and as the copy's path under targetDir.
            const QString name = shipped.mid(source.size());
            // Creates the copy's subfolder so that the replace in refreshFile has somewhere to
            // write.
            QDir().mkpath(QFileInfo(target + name).absolutePath());
            refreshFile(shipped, target + name, name, record, shippedValuesPath(target, name));
        }
    }
    // Written even when no file changed, so that every file met in this run has an entry.
    writeRecord(target, record);
}

} // namespace SeededFiles
