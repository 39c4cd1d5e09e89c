/*
 * Builds one file dialog filter entry: a translated description, then the untranslated patterns.
 */
#include "i18n/FileTypes.h"

#include "i18n/IniLang.h"

QString FileTypeFilter(const QString& defaultDescription, const QString& key, const QString& patterns) {
    return LookupMessage(defaultDescription, key) + QStringLiteral(" (") + patterns + u')';
}
