#include "app/Config.h"

#include "platform/ProgramFolder.h"

namespace Config {

IniFile file() {
    return IniFile(ProgramFolder::resolve(QStringLiteral("Config.ini")));
}

QString read(const QString& section, const QString& key, const QString& defaultValue) {
    return file().readString(section, key, defaultValue);
}

bool write(const QString& section, const QString& key, const QString& value) {
    return file().writeString(section, key, value);
}

} // namespace Config
