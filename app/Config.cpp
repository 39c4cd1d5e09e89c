/*
 * Every read and write builds a SettingsFile on the path that file() resolves, so each call goes
 * to Config.ini on its own, and recordRunningVersion brings the two version keys in "PRL" up to
 * the running program's values.
 */
#include "app/Config.h"

#include "i18n/SettingsFile.h"
#include "platform/ProgramFolder.h"

namespace Config {

IniFile file() { return IniFile(ProgramFolder::resolve(QStringLiteral("Config.ini"))); }

QString read(const QString& section, const QString& key, const QString& defaultValue) {
    return SettingsFile(file().path()).read(section, key, defaultValue);
}

bool write(const QString& section, const QString& key, const QString& value) {
    return SettingsFile(file().path()).write(section, key, value);
}

bool recordRunningVersion() {
    const struct {
        const char* key;
        const char* value;
    } entries[] = {{"Version", PARLORA_VERSION}, {"VersionCode", PARLORA_VERSION_CODE}};
    bool written = true;
    for (const auto& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        const QString value = QString::fromLatin1(entry.value);
        // Only a key whose stored value differs is written. The write is called before the && so
        // the second key is still tried after the first fails, and one failure makes the result
        // false.
        if (read(QStringLiteral("PRL"), key, QString()) != value)
            written = write(QStringLiteral("PRL"), key, value) && written;
    }
    return written;
}

} // namespace Config
