#pragma once
// The help pages in the active language. The English pages are the files of
// "help/" itself; a language's pages live in "help/" + the language file's
// name without its extension ("help/German/" for German.ini), so that a
// translator adds a language's help beside its language file. A page that a
// language lacks is shown in English rather than not at all.

#include <QString>

// The page's name relative to the program folder, such as
// "help/German/pp-feat.htm", or "help/pp-feat.htm" when the active language
// has no such page. page is a file name such as "pp-feat.htm".
QString HelpPagePath(const QString& page);

// Opens HelpPagePath(page) with the desktop's program for web pages; where
// no program can open it, the user is told which file to open.
void OpenHelpPage(const QString& page);

// Tells the user that no program could open a page, naming it (a file's full
// path or a web address) so that it can still be opened by hand.
void ReportPageNotOpened(const QString& where);
