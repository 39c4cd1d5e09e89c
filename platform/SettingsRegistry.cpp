/*
 * Implements a key store on top of one INI file. Keys are section names, normalised to backslash
 * paths without leading or trailing separators, and values are the entries of a section, read and
 * written through IniFile. Whether a key exists and which subkeys it has are worked out by
 * scanning the file's section headers, matched without regard to case. Writes go only to existing
 * keys, and createKey appends an empty section by rewriting the whole file.
 */
#include "SettingsRegistry.h"

#include "IniFile.h"
#include "QtSafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

// "\A\B\" and "A\B" name the same key.
QString normalisedKey(QString key) {
    // For example, "/Software/X/" becomes "Software\X"; forward slashes count as separators too.
    key.replace(u'/', u'\\');
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// True when the section names a descendant of the key: "A\B\C" is below "A\B", but "A\BC" is not,
// because the character after the prefix must be a backslash. An empty key has nothing below it,
// since normalised sections never start with a backslash.
bool isBelow(const QString& section, const QString& key) {
    return section.size() > key.size() + 1 && section.startsWith(key, Qt::CaseInsensitive) &&
           section[key.size()] == u'\\';
}

} // namespace

SettingsRegistry::SettingsRegistry(QString iniPath) : path_(std::move(iniPath)) {}

QString SettingsRegistry::defaultPath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/parlora/registry.ini");
}

QString SettingsRegistry::machineWidePath() {
    static const QString name = QStringLiteral("/parlora/registry.ini");
    QStringList folders;
    // Relative entries are dropped. The first folder that already holds the file wins; otherwise
    // the first folder is returned, so that writers still get a path.
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts))
        if (!QDir::isRelativePath(folder))
            folders.append(folder);
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + name))
            return folder + name;
    return folders.constFirst() + name;
}

QStringList SettingsRegistry::sectionNames() const {
    QStringList names;
    for (const QString& line : IniFile(path_).lines()) {
        const QString trimmed = line.trimmed();
        // Only whole "[...]" lines count as headers. The inner text is trimmed and normalised so
        // that headers compare like key arguments, and headers that repeat are each listed.
        if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
            names.append(normalisedKey(trimmed.mid(1, trimmed.size() - 2).trimmed()));
    }
    return names;
}

bool SettingsRegistry::keyExists(const QString& key) const {
    const QString wanted = normalisedKey(key);
    if (wanted.isEmpty())
        return false;
    for (const QString& section : sectionNames()) {
        if (sameName(section, wanted) || isBelow(section, wanted))
            return true;
    }
    return false;
}

std::optional<QString> SettingsRegistry::readString(const QString& key, const QString& name) const {
    // A sentinel that no stored line can hold tells "absent" from "empty".
    static const QString absent = QStringLiteral("\n<absent>\n");
    // The section looked up is the normalised key, the same form createKey writes.
    const QString value = IniFile(path_).readString(normalisedKey(key), name, absent);
    if (value == absent)
        return std::nullopt;
    return value;
}

QStringList SettingsRegistry::subKeyNames(const QString& key) const {
    const QString parent = normalisedKey(key);
    QStringList names;
    for (const QString& section : sectionNames()) {
        if (!isBelow(section, parent))
            continue;
        // Keeps only the first segment below the parent: "A\B\C" under "A" gives "B". Of names
        // that differ only in case, the first spelling seen is kept.
        const QString child = section.mid(parent.size() + 1).section(u'\\', 0, 0);
        const bool known =
            std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return sameName(n, child); });
        if (!child.isEmpty() && !known)
            names.append(child);
    }
    return names;
}

bool SettingsRegistry::writeString(const QString& key, const QString& name, const QString& value) {
    // A line break in the value, or "=" or a newline in the name, would break the "name=value"
    // line layout, so such writes are refused before the file is touched.
    if (value.contains(u'\n') || value.contains(u'\r') || name.contains(u'=') || name.contains(u'\n'))
        return false;
    // A key known only through a section below it also passes this check; it has no section of its
    // own yet, and the write is left to IniFile.
    if (!keyExists(key))
        return false;
    return IniFile(path_).writeString(normalisedKey(key), name, value);
}

bool SettingsRegistry::createKey(const QString& key) {
    const QString wanted = normalisedKey(key);
    // A "]" would end the header early, and a line break would split it.
    if (wanted.isEmpty() || wanted.contains(u'\n') || wanted.contains(u']'))
        return false;
    for (const QString& section : sectionNames()) {
        // A section with this name in any case means the key already exists, so nothing is
        // written.
        if (sameName(section, wanted))
            return true;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // IniFile adds a section only together with a key, so the empty
    // section is appended here.
    const QStringList lines = IniFile(path_).lines();
    QByteArray content;
    for (const QString& line : lines)
        content += line.toUtf8() + '\n';
    // A blank line separates the new section from a last line that holds text.
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
        content += '\n';
    content += '[' + wanted.toUtf8() + "]\n";
    return files::ReplaceFile(path_, content);
}
