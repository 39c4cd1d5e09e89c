#pragma once
// Time stamps in the names of the files the program writes for the user
// (saved messages, attachments, address book backups).

#include <QDateTime>
#include <QLocale>
#include <QString>

// Day, the locale's short month name, two-digit year, "_", hours, minutes,
// seconds: 05Mar07_140709. Only the letters of the month name are taken:
// many languages abbreviate with a dot ("Dez."), some with blanks and
// apostrophes ("de des."), and a dot would make the rest of the name look
// like an extension.
QString FileTimeStamp(const QDateTime& when, const QLocale& locale = QLocale());
