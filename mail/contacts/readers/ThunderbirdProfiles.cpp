/*
 * Finds where Thunderbird-family programs keep the default profile's address books. profileRoots
 * keeps, from a fixed list under the home folder, the folders that exist. For each root,
 * defaultProfile reads installs.ini and then profiles.ini, and takes the first candidate whose
 * folder exists. addressBookFiles then lists the book files of that profile. A missing ini file
 * yields no sections, so its step simply finds nothing.
 */
#include "ThunderbirdProfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace Thunderbird {
namespace {

// Relative to the home folder.
const char* const kRoots[] = {
    ".thunderbird",
    ".icedove",
    ".mozilla-thunderbird",
    ".var/app/org.mozilla.Thunderbird/.thunderbird",
    ".var/app/eu.betterbird.Betterbird/.thunderbird",
    "snap/thunderbird/common/.thunderbird",
};

// For example, root R and path "p.default" give "R/p.default" when relative, and "p.default"
// unchanged when not.
QString profilePath(const QString& root, const QString& path, bool relative) {
    return relative ? QDir(root).filePath(path) : path;
}

std::optional<QString> existingFolder(const QString& path) {
    // Only a folder that exists counts; cleanPath turns "R/./p/" into "R/p".
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::cleanPath(path);
}

// An install section's Default= value is relative to the root.
std::optional<QString> installDefault(const QSettings& ini, const QString& root, const QString& sectionPrefix) {
    // Sections are tried in the order childGroups gives them; the first whose Default names an
    // existing folder wins, and an empty prefix matches every section.
    for (const QString& section : ini.childGroups()) {
        if (!section.startsWith(sectionPrefix))
            continue;
        const QString path = ini.value(section + QStringLiteral("/Default")).toString();
        if (auto folder = existingFolder(profilePath(root, path, true)))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> markedProfile(const QSettings& ini, const QString& root) {
    QStringList profiles;
    for (const QString& section : ini.childGroups()) {
        if (!section.startsWith(QLatin1String("Profile")))
            continue;
        const QString path = ini.value(section + QStringLiteral("/Path")).toString();
        // A missing IsRelative counts as relative.
        const bool relative =
            ini.value(section + QStringLiteral("/IsRelative"), QStringLiteral("1")).toString() == QLatin1String("1");
        const QString folder = profilePath(root, path, relative);
        if (ini.value(section + QStringLiteral("/Default")).toString() == QLatin1String("1")) {
            if (auto found = existingFolder(folder))
                return found;
        }
        // A marked profile whose folder is missing is still counted here, so it can still be the
        // only profile below.
        profiles.append(folder);
    }
    // For example, one unmarked Profile0 section gives its folder, while two unmarked sections
    // give no profile.
    if (profiles.size() == 1)
        return existingFolder(profiles.first());
    return std::nullopt;
}

} // namespace

QStringList profileRoots() {
    QStringList roots;
    for (const char* relative : kRoots) {
        const QString root = QDir::home().filePath(QLatin1String(relative));
        if (QFileInfo(root).isDir())
            roots.append(root);
    }
    return roots;
}

std::optional<QString> defaultProfile(const QString& root) {
    const QSettings installs(QDir(root).filePath(QStringLiteral("installs.ini")), QSettings::IniFormat);
    if (auto folder = installDefault(installs, root, QString()))
        return folder;
    const QSettings profiles(QDir(root).filePath(QStringLiteral("profiles.ini")), QSettings::IniFormat);
    if (auto folder = installDefault(profiles, root, QStringLiteral("Install")))
        return folder;
    return markedProfile(profiles, root);
}

QStringList addressBookFiles(const QString& profile) {
    QStringList files;
    const QDir folder(profile);
    for (const QString& name : {QStringLiteral("abook.sqlite"), QStringLiteral("history.sqlite")}) {
        if (folder.exists(name))
            files.append(folder.filePath(name));
    }
    // abook-1.sqlite, abook-2.sqlite, ...: further books of the profile.
    const QStringList numbered = folder.entryList({QStringLiteral("abook-*.sqlite")}, QDir::Files, QDir::Name);
    // QDir::Name sorts by text, so abook-10.sqlite comes before abook-2.sqlite.
    for (const QString& name : numbered)
        files.append(folder.filePath(name));
    return files;
}

} // namespace Thunderbird
