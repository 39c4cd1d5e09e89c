#pragma once
// A small per-user settings registry: keys with named string values and
// subkeys, kept in one INI file. It stands where the system registry's
// current-user hive stood for the mail account settings of the mail client.
//
// File layout: one section per key, named by its path without the leading
// backslash ("[Software\Vendor\Accounts\0001]"), its values as "name=value"
// lines. A key exists when it has a section or a section below it. Key and
// value names compare without regard to case, values exactly. Subkeys are
// listed in the order their sections first appear in the file.

#include <QString>
#include <QStringList>

#include <optional>

class SettingsRegistry {
public:
    explicit SettingsRegistry(QString iniPath);

    // $XDG_CONFIG_HOME/parlora/registry.ini (~/.config when unset).
    static QString defaultPath();
    // The machine-wide store that a package or an administrator writes:
    // parlora/registry.ini in the first folder of $XDG_CONFIG_DIRS
    // (/etc/xdg when unset) that has one; the first folder's when none has.
    // It stands where the local-machine hive of the system registry stood.
    static QString machineWidePath();

    const QString& path() const { return path_; }

    // Key paths may start with '\' ("\Software\X" and "Software\X" are one key).
    bool keyExists(const QString& key) const;
    std::optional<QString> readString(const QString& key, const QString& name) const;
    // The names of the key's direct subkeys.
    QStringList subKeyNames(const QString& key) const;

    // Writes a value into an existing key; keys are never created by a
    // write. Values holding line breaks are refused. Returns false when
    // nothing was written.
    bool writeString(const QString& key, const QString& name, const QString& value);

    // Creates a key (and the file and folder when missing): for setting up
    // stores, not used by the mail component.
    bool createKey(const QString& key);

private:
    QStringList sectionNames() const;
    QString path_;
};
