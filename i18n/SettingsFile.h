#pragma once
// A settings file the program writes while it runs: Config.ini, and the
// active language file where the mail texts live. A value that cannot reach
// the disk (a read-only file or folder, a full disk) is not lost: it is kept
// in memory for the rest of the run and read back from there, so the
// program goes on with what the user chose. The first such failure of a
// file in a run is told to the user, naming the file, so that they know the
// choice will be gone at the next start; later ones of the same file are
// not told again.

#include "platform/IniFile.h"

#include <QList>
#include <QString>

class SettingsFile {
public:
    explicit SettingsFile(const QString& path);

    const QString& path() const { return file_.path(); }

    // A value kept from a failed write of this run, else the file's.
    QString read(const QString& section, const QString& key, const QString& defaultValue) const;

    // Writes one key at once. False when the file could not be written: the
    // value is then kept for this run and the user told (once a run and file).
    bool write(const QString& section, const QString& key, const QString& value);

    // The values of the file kept in memory this run, names as written.
    static QList<IniFile::Entry> kept(const QString& path);

private:
    IniFile file_;
};
