#include "DesktopLanguage.h"

#include <QStringList>

namespace DesktopLanguage {

bool isUsable(const QString& locale) {
    const QString base = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    return !base.isEmpty() && base != u"C" && base != u"POSIX";
}

QString messagesLocale() {
    const QString language = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts).value(0);
    const QString candidates[] = {language, qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                                  qEnvironmentVariable("LANG")};
    for (const QString& candidate : candidates)
        if (isUsable(candidate))
            return candidate;
    return {};
}

} // namespace DesktopLanguage
