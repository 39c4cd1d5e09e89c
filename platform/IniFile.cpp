/*
 * Reads and writes an INI text file one key at a time, reading it from disk again on every call.
 * readRaw turns the file into decoded lines. Content with a UTF-16 or UTF-32 byte-order mark is
 * first converted to UTF-8. Each line is then decoded as UTF-8, or as Windows-1252 when that
 * fails, and readRaw notes whether the file used CRLF endings. The readers scan these lines with
 * sectionName and entry, comparing names without regard to case. writeString edits the line list
 * in place, encodes every line as UTF-8 with the remembered line ending and hands the bytes to
 * files::ReplaceFile.
 */
#include "IniFile.h"

#include "QtSafeFile.h"

#include <QFile>

#include <QStringDecoder>

#include <optional>
#include <utility>

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the range equals Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray& raw) {
    QString out;
    out.reserve(raw.size());
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Only bytes 0x80..0x9F go through the table; every other byte maps to the code point of
        // the same value, e.g. 0xE9 becomes U+00E9.
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

std::optional<QString> sectionName(const QString& trimmed) {
    // The line needs a bracket at both ends: "[ Main ]" gives "Main", and "[]" gives an empty name
    // that still counts as a section header.
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() >= 2)
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return std::nullopt;
}

// Splits "key=value" into its trimmed parts; nullopt for a line without "=".
std::optional<std::pair<QString, QString>> entry(const QString& trimmed) {
    const qsizetype eq = trimmed.indexOf(u'=');
    // A line starting with ';' is a comment even when it holds '='; "a=b=c" splits at the first
    // '=' into key "a" and value "b=c".
    if (eq < 0 || trimmed.startsWith(u';'))
        return std::nullopt;
    return std::pair{trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct RawFile {
    QStringList lines;
    bool crlf = false;
    bool exists = false;
};

RawFile readRaw(const QString& path) {
    RawFile file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return file;
    file.exists = true;
    // UTF-16 content is converted first because the byte-wise split at '\n' below only works on
    // UTF-8, where a line break is one byte.
    const QByteArray all = IniFile::unicodeAsUtf8(f.readAll());
    // A single CRLF anywhere is enough for every line to be written back with CRLF.
    file.crlf = all.contains("\r\n");
    QList<QByteArray> raws = all.split('\n');
    // A final newline leaves an empty last piece; dropping it keeps each rewrite from adding one
    // more blank line at the end.
    if (!raws.isEmpty() && raws.last().isEmpty())
        raws.removeLast();
    for (QByteArray raw : raws) {
        // The CR is stripped line by line, so a file with mixed endings still yields lines without
        // a trailing CR.
        if (raw.endsWith('\r'))
            raw.chop(1);
        file.lines.append(IniFile::decodeLine(raw));
    }
    return file;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::decodeLine(const QByteArray& raw) {
    // Each line is decoded on its own, so an error in one line does not affect the next, and a
    // line with any invalid UTF-8 sequence falls back to Windows-1252 as a whole.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(raw);
    if (!toUtf16.hasError())
        return text;
    return decodeCp1252(raw);
}

QByteArray IniFile::unicodeAsUtf8(const QByteArray& content) {
    // encodingForData goes by the byte-order mark; content without a recognised mark, or marked as
    // UTF-8, is returned unchanged.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(content);
    if (!encoding || *encoding == QStringConverter::Utf8)
        return content;
    // The decoder drops the byte-order mark.
    auto toUtf16 = QStringDecoder(*encoding);
    return QString(toUtf16(content)).toUtf8();
}

QStringList IniFile::lines() const { return readRaw(path_).lines; }

QList<IniFile::Entry> IniFile::entries() const {
    QList<Entry> out;
    std::optional<QString> section;
    for (const QString& line : readRaw(path_).lines) {
        const QString trimmed = line.trimmed();
        // Keys before the first section header are skipped, and a key that appears twice is
        // reported twice.
        if (auto name = sectionName(trimmed))
            section = *name;
        else if (auto kv = entry(trimmed); kv && section)
            out.append({*section, kv->first, kv->second});
    }
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    // The first matching section and key count, as the system's INI reader does.
    bool inSection = false;
    for (const QString& line : readRaw(path_).lines) {
        const QString trimmed = line.trimmed();
        if (auto name = sectionName(trimmed)) {
            // The header after the matching section ends the search, so a later section of the
            // same name is never read.
            if (inSection)
                break;
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = entry(trimmed); kv && sameName(kv->first, key))
            return kv->second;
    }
    return defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    RawFile file = readRaw(path_);
    QStringList& lines = file.lines;
    const QString newLine = key + u'=' + value;

    qsizetype sectionStart = -1;
    qsizetype insertAt = -1; // after the last non-blank line of the section
    bool written = false;
    // The loop stops at the first header after the matching section or once the key is replaced,
    // so only the first matching key line is rewritten.
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString trimmed = lines[i].trimmed();
        if (auto name = sectionName(trimmed)) {
            if (sectionStart >= 0)
                break;
            if (sameName(*name, section)) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (auto kv = entry(trimmed); kv && sameName(kv->first, key)) {
            lines[i] = newLine;
            written = true;
        } else if (!trimmed.isEmpty()) {
            // Blank lines don't move insertAt, so a new key goes after the section's last
            // non-blank line, before the blanks that separate it from the next section; with lines
            // [A], x=1, blank, [B], a new key for A is inserted at index 2.
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (sectionStart >= 0) {
            lines.insert(insertAt, newLine);
        } else {
            // A missing section is appended at the end, after one blank line unless the file
            // already ends with one; an empty or missing file gets the header as its first line.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' + section + u']');
            lines.append(newLine);
        }
    }

    // Every line, the last included, ends with the line ending, which matches readRaw dropping the
    // empty piece after a final newline.
    const QByteArray eol = file.crlf ? "\r\n" : "\n";
    QByteArray content;
    for (const QString& line : lines) {
        content += line.toUtf8();
        content += eol;
    }
    return files::ReplaceFile(path_, content);
}
