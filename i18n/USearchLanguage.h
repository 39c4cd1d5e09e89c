#pragma once
// Which language file is active: on a first run the language the installer
// recorded (or, without such a record, the desktop's language), afterwards
// the user's choice. The choice is "PRL"/"UserLanguage" in Config.ini and
// ActiveLanguage in memory; "?" there means nothing has been chosen yet.

#include <QString>

#include <optional>

// "PRL"/"UserLanguage" before any language has been chosen.
inline const QString kLanguageNotChosen = QStringLiteral("?");

// The language file of a Windows language identifier; "English.ini" for
// any number outside the table.
QString LanguageFileForIdentifier(int identifier);

// The language file of an identifier stored as decimal text; "English.ini"
// when the text is empty or not a decimal number.
QString LanguageFileForStoredIdentifier(const QString& text);

// The Windows language identifier of a desktop locale name such as
// "de_DE.UTF-8", "pt_BR" or "sv"; nothing for a language without a file
// of its own, and for C or POSIX.
std::optional<int> LanguageIdentifierForLocale(const QString& locale);

// The desktop locale name of a language file's language, such as "es" for
// "Spanish.ini" or "pt_BR" for "Portuguese.ini" (the file serves both
// Portuguese identifiers; Brazil's comes first); empty for a file outside the
// table. The name's letter case does not matter.
QString LocaleForLanguageFile(const QString& file);

// The language file for a first run: the "Lang" value of the machine-wide
// "SOFTWARE\Parlora" key when there is one (an unusable value gives
// "English.ini"), else the desktop's language, else "English.ini".
QString InstallerLanguage();

// The translator notice of the loaded language: its name, the translator's
// heading and name and a contact address, one per line.
QString TranslatorNotice();
