#pragma once
// The language the user's desktop session asks programs to speak, read from
// the environment the way a first run needs it.

#include <QString>

namespace DesktopLanguage {

// The first usable locale name of LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES and LANG, in that order, such as "de_DE.UTF-8" or "pt_BR".
// LANGUAGE counts even when the others are C or unset. Empty, "C" and
// "POSIX" (with any codeset, "C.UTF-8") are not usable. Empty when none is.
QString messagesLocale();

// Whether a locale name names a language at all (not empty, not C/POSIX).
bool isUsable(const QString& locale);

} // namespace DesktopLanguage
