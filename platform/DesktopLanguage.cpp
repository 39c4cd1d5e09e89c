#include "DesktopLanguage.h"

#include <QStringList>

namespace DesktopLanguage {

bool isUsable(const QString& locale) {
    const QString base = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    return !base.isEmpty() && base != u"C" && base != u"POSIX";
}

namespace {

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty: one
// that is C shadows the later ones, as in the C library.
QString localeOfMessages() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The C library reads LANGUAGE unless the messages locale is the C locale,
// whose output POSIX fixes ("C.UTF-8" is another locale and reads it).
bool readsLanguageList(const QString& locale) { return !locale.isEmpty() && locale != u"C" && locale != u"POSIX"; }

} // namespace

QString messagesLocale() {
    const QString locale = localeOfMessages();
    if (readsLanguageList(locale)) {
        const QString language = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts).value(0);
        if (isUsable(language))
            return language;
    }
    return isUsable(locale) ? locale : QString();
}

} // namespace DesktopLanguage
