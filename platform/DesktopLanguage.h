#pragma once
// The language the user's desktop session asks programs to speak, read from
// the environment the way a first run needs it.

#include <QString>

namespace DesktopLanguage {

// The language other programs of the session speak, by the C library's
// rule: the messages locale is the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty; LANGUAGE (its first entry) goes before it,
// except when that locale is "C" or "POSIX" or none is set, where the C
// library ignores LANGUAGE and every program speaks English. Such as
// "de_DE.UTF-8" or "pt_BR"; empty when the result names no language
// (isUsable).
QString messagesLocale();

// Whether a locale name names a language at all: not empty, not C or POSIX
// with any codeset ("C.UTF-8").
bool isUsable(const QString& locale);

} // namespace DesktopLanguage
