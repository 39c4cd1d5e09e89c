#pragma once
// Config.ini in the program folder. Every command reads or writes the few
// keys it needs and the file is on disk again at once; each reader gives its
// own default.

#include "platform/IniFile.h"

#include <QString>

namespace Config {

IniFile file();
QString read(const QString& section, const QString& key, const QString& defaultValue);
bool write(const QString& section, const QString& key, const QString& value);

} // namespace Config
