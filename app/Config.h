#pragma once
// Config.ini in the program folder. Every command reads or writes the few
// keys it needs and the file is on disk again at once; each reader gives its
// own default. A write that fails is told to the user and its value kept
// for the rest of the run (SettingsFile).

#include "platform/IniFile.h"

#include <QString>

namespace Config {

IniFile file();
QString read(const QString& section, const QString& key, const QString& defaultValue);
// False when the file could not be written (the value is then kept in
// memory and the user told); callers need not tell it again.
bool write(const QString& section, const QString& key, const QString& value);

// Makes "PRL"/"Version" and "PRL"/"VersionCode" those of the running
// program, so that a settings file left by an older version shows the right
// caption and the update check compares against the right version. False
// when the file could not be written.
bool recordRunningVersion();

} // namespace Config
