/*
 * Keeps the program folder in globals that init or setPath fill and every other call reads. init
 * takes the executable's folder when it is writable and not an install, else a per-user folder
 * whose shipped source is remembered for bringUpToShipped. Names are resolved component by
 * component, each existing entry in its stored case. A newline-separated list in the state folder
 * records, by absolute path, the files the program made.
 */
#include "ProgramFolder.h"

#include "QtSafeFile.h"
#include "SeededFiles.h"
#include "XdgFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Empty until init or setPath; path, resolve, matching and removeFile all read it, so they must
// come after one of those.
QString g_folder;
// Where the shipped files are, when g_folder is a per-user copy of them.
QString g_shippedFolder;

// Backslashes become '/' and one trailing '/' is ensured, so "data" becomes "data/" and names can
// be appended directly.
QString withSlash(QString dir) {
    dir.replace(u'\\', u'/');
    if (!dir.endsWith(u'/'))
        dir.append(u'/');
    return dir;
}

bool isWritableFolder(const QString& dir) {
    // Writability is tested by creating a uniquely named hidden file; QTemporaryFile removes it
    // again when the probe goes out of scope.
    QTemporaryFile probe(withSlash(dir) + QStringLiteral(".write-probe-XXXXXX"));
    return probe.open();
}

QString perUserFolder() { return withSlash(XdgFolders::dataHome()) + QStringLiteral("parlora/"); }

// The entry of dir whose name equals name without regard to case; the exact
// name is preferred when both spellings exist.
QString findEntry(const QString& dir, const QString& name) {
    // An exact match is taken without listing the folder; otherwise the first case-insensitive
    // entry in listing order wins.
    if (QFileInfo::exists(dir + name))
        return name;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// An installed program finds its shipped files in <prefix>/share/parlora
// beside <prefix>/bin; empty for a build or an unpacked copy.
QString installedDataFolder(const QString& exeDir) {
    const QString dir =
        withSlash(QDir::cleanPath(QFileInfo(exeDir).absoluteFilePath() + QStringLiteral("/../share/parlora")));
    return QFileInfo::exists(dir + QStringLiteral("Config.ini")) ? dir : QString();
}

} // namespace

namespace ProgramFolder {

QString init(const QString& exeDir) {
    // An installed program never writes beside its executable, even where
    // it could (root in /usr/bin): every user gets a folder of their own.
    const QString installed = installedDataFolder(exeDir);
    const QString shipped = installed.isEmpty() ? withSlash(QFileInfo(exeDir).absoluteFilePath()) : installed;
    // A build or unpacked copy uses its own folder only if a probe file can be made there;
    // g_shippedFolder then stays empty, which makes bringUpToShipped do nothing.
    if (installed.isEmpty() && isWritableFolder(shipped)) {
        g_folder = shipped;
        g_shippedFolder.clear();
    } else {
        g_folder = perUserFolder();
        g_shippedFolder = shipped;
        QDir().mkpath(g_folder);
    }
    return g_folder;
}

void bringUpToShipped() {
    if (g_shippedFolder.isEmpty())
        return;
    // Missing files are copied first, then SeededFiles brings the existing copies up to the
    // shipped ones.
    seed(g_shippedFolder, g_folder);
    SeededFiles::refresh(g_shippedFolder, g_folder);
}

void setPath(const QString& dir) {
    g_folder = withSlash(QFileInfo(dir).absoluteFilePath());
    g_shippedFolder.clear();
}

QString path() { return g_folder; }

bool makeCurrent() { return !g_folder.isEmpty() && QDir::setCurrent(g_folder); }

QString resolveIn(const QString& baseDir, const QString& name) {
    QString relative = name;
    relative.replace(u'\\', u'/');
    // A leading '/' starts from the root and ignores baseDir; empty components from doubled
    // slashes are skipped.
    QString current = relative.startsWith(u'/') ? QStringLiteral("/") : withSlash(baseDir);
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // '.' and '..' are appended as given, neither looked up nor collapsed.
        if (part == u"." || part == u"..") {
            current += part;
        } else {
            // Example: base "/p/" holding "Sounds/", name "sounds/temp1.wav" with no such file
            // gives "/p/Sounds/temp1.wav".
            const QString found = findEntry(current, part);
            current += found.isEmpty() ? part : found;
        }
        if (i + 1 < parts.size())
            current += u'/';
    }
    return current;
}

QString resolve(const QString& name) { return resolveIn(g_folder, name); }

QStringList matchingIn(const QString& baseDir, const QString& pattern) {
    // wildcardToRegularExpression anchors the pattern to the whole name, so "PLO*.wav" does not
    // match "xPLO1.wav".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QString dir = withSlash(baseDir);
    // Only files, hidden and system ones included, sorted by name; subfolders are not searched.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (re.match(entry).hasMatch())
            out.append(dir + entry);
    return out;
}

QStringList matching(const QString& pattern) { return matchingIn(g_folder, pattern); }

bool removeFile(const QString& name) {
    const QString full = resolve(name);
    if (!QFileInfo::exists(full))
        return true;
    QFile file(full);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

QString ownFilesListPath() { return withSlash(XdgFolders::stateHome()) + QStringLiteral("parlora/own-files"); }

namespace {

QStringList readOwnFiles() {
    QFile list(ownFilesListPath());
    // A missing or unreadable list reads as empty; blank lines are dropped.
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void writeOwnFiles(const QStringList& files) {
    // The parent folder is made first, since the state folder may not exist yet; the whole list is
    // then rewritten in one go.
    QDir().mkpath(QFileInfo(ownFilesListPath()).absolutePath());
    files::ReplaceFile(ownFilesListPath(), (files.join(u'\n') + u'\n').toUtf8());
}

QString absolute(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

} // namespace

void noteOwnFile(const QString& file) {
    QStringList files = readOwnFiles();
    // Paths are compared in absolute form, so a relative and an absolute name of the same file
    // count once.
    if (!files.contains(absolute(file))) {
        files.append(absolute(file));
        writeOwnFiles(files);
    }
}

void forgetOwnFile(const QString& file) {
    QStringList files = readOwnFiles();
    if (files.removeAll(absolute(file)) > 0)
        writeOwnFiles(files);
}

bool isOwnFile(const QString& file) { return readOwnFiles().contains(absolute(file)); }

void forgetMissingOwnFiles() {
    const QStringList files = readOwnFiles();
    QStringList existing;
    for (const QString& file : files)
        if (QFileInfo::exists(file))
            existing.append(file);
    if (existing.size() != files.size())
        writeOwnFiles(existing);
}

QStringList shippedEntries() {
    return {QStringLiteral("Config.ini"), QStringLiteral("00.Wav"),    QStringLiteral("beep.wav"),
            QStringLiteral("Lame.exe"),   QStringLiteral("Languages"), QStringLiteral("help"),
            QStringLiteral("PRL-Photo")};
}

namespace {

bool copyIfMissing(const QString& from, const QString& to) {
    // An existing target, even an older one, is left alone, which is what keeps seeding from ever
    // overwriting.
    if (QFileInfo::exists(to))
        return true;
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!files::CopyFile(files::LocalName(from), files::LocalName(to), 64 * 1024))
        return false;
    // Shipped files may be read-only where they are installed; the user's
    // copies must be writable (language files and the address book are).
    return QFile(to).setPermissions(QFile(from).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

} // namespace

bool seed(const QString& sourceDir, const QString& targetDir) {
    bool ok = true;
    const QString source = withSlash(sourceDir);
    const QString target = withSlash(targetDir);
    for (const QString& name : shippedEntries()) {
        const QString entry = findEntry(source, name);
        if (entry.isEmpty())
            continue;
        const QFileInfo info(source + entry);
        if (info.isFile()) {
            // The copy runs before '&& ok', so one failure does not stop the remaining entries
            // from being copied.
            ok = copyIfMissing(info.filePath(), target + entry) && ok;
            continue;
        }
        // Only files are visited, hidden ones included, so an empty subfolder is not recreated in
        // the target.
        QDirIterator it(info.filePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The part after the source folder is kept: "/usr/share/parlora/help/a.html" lands at
            // target + "help/a.html", its folders made by copyIfMissing.
            ok = copyIfMissing(from, target + from.mid(source.size())) && ok;
        }
    }
    return ok;
}

} // namespace ProgramFolder
