#pragma once
// What a file holds, for checks: its bytes ("<unreadable>" when it cannot
// be read, so that it never equals real contents) or its non-empty lines.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

inline QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
