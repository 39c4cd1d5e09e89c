#pragma once
// Qt's own texts (the buttons of message boxes, the labels of file dialogs)
// in the language of the active language file, so that a window and the
// message boxes over it speak one language. They come from Qt's translation
// catalogs (Debian: qt6-translations-l10n). Where Qt's catalog for the
// language lacks the standard button texts (Swedish), the language file's
// "Misc" keys "BtnOK", "BtnCancel", "BtnYes" and "BtnNo" give them.

#include <QLocale>
#include <QString>

namespace QtTexts {

// Makes Qt's texts and dates those of the language of a language file (such
// as "Spanish.ini"); a file outside the language table, or English, brings
// back Qt's built-in English. Nothing happens when that language is already
// in place, so every window may call it when shown.
void Follow(const QString& languageFile);

// The locale name of the catalog in use ("es", "pt_BR"); empty for Qt's
// built-in English.
QString CatalogLocale();

// The locale whose dates and month names go with a language file, so that
// dates read in the chosen language and not in the system's (the C locale
// would give "Dec" to every language): the file's language, in the system's
// territory when the system speaks that language too (German on an Austrian
// desktop keeps Austrian dates); the system's own for a file outside the
// language table. Follow makes it the default locale.
QLocale LocaleForDates(const QString& languageFile);

} // namespace QtTexts
