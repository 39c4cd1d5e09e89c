/*
 * Keeps only letters and marks of the short month name, so "Dez." becomes "Dez" between day and
 * year.
 */
#include "i18n/TimeStamp.h"

QString FileTimeStamp(const QDateTime& when, const QLocale& locale) {
    QString month;
    for (const QChar ch : locale.monthName(when.date().month(), QLocale::ShortFormat))
        if (ch.isLetter() || ch.isMark())
            month.append(ch);
    return when.toString(QStringLiteral("dd")) + month + when.toString(QStringLiteral("yy_HHmmss"));
}
