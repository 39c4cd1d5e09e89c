#pragma once
// An INI text file that is read and written one key at a time, the way every
// settings reader and writer of the program uses it:
//  - section and key names compare without regard to case, values exactly;
//  - a missing file, section or key reads as the caller's default;
//  - a write keeps every other line of the file as it was, and replaces the
//    file atomically (written beside, then renamed), so a crash or a full
//    disk never leaves a truncated file behind.
// Lines are read as UTF-8; a line that is not valid UTF-8 is taken as
// Windows-1252, so files written on Windows keep their accents. A file saved
// as UTF-16 ("Unicode" in Windows editors) is read by its byte-order mark;
// a write puts it back as UTF-8.

#include <QList>
#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    // Reads the file as it is on disk now.
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;

    // Writes one key and puts the file on disk at once. Returns false when the
    // file could not be written; the old file is then left untouched.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // Every line of the file as read (empty when it does not exist).
    QStringList lines() const;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Every key of the file in the order of its lines, names as written.
    QList<Entry> entries() const;

    // Decodes one raw line: UTF-8 when valid, Windows-1252 otherwise.
    static QString decodeLine(const QByteArray& raw);

    // A file's content whose byte-order mark says UTF-16 (or UTF-32) as
    // UTF-8 without the mark, so that its lines decode like any other
    // file's; other content as it is.
    static QByteArray unicodeAsUtf8(const QByteArray& content);

private:
    QString path_;
};
