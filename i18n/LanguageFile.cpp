#include "IniLang.h"

// The language-file reader apart from the windows it translates: it needs
// Qt Core only, so that the fuzz configuration can build it.

#include "platform/IniFile.h"

namespace {

// Blanks, control characters (C0, DEL and C1) and byte-order marks are
// stripped from both ends of every line and of every name and value. A mark
// inside a file (two files joined into one) is invisible and no part of any
// name; the UTF-8 decoder drops one at the start of a line, but not after a
// blank.
bool isStrippable(QChar ch) {
    return ch.unicode() <= 0x20 || ch.category() == QChar::Other_Control || ch == QChar::ByteOrderMark;
}

QString strip(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isStrippable(text[begin]))
        ++begin;
    while (end > begin && isStrippable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QByteArray withoutByteOrderMark(const QByteArray& content) {
    static const QByteArray bom("\xEF\xBB\xBF");
    return content.startsWith(bom) ? content.mid(bom.size()) : content;
}

// CR, LF and CR LF all end a line; the empty lines this makes are ignored.
QList<QByteArray> rawLines(const QByteArray& content) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= content.size(); ++i) {
        if (i == content.size() || content[i] == '\n' || content[i] == '\r') {
            lines.append(content.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

bool isSectionLine(const QString& line) { return line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']'); }

} // namespace

QString LanguageFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const auto s = sections.constFind(section.toLower());
    if (s == sections.cend())
        return defaultValue;
    const auto k = s->constFind(key.toLower());
    return k == s->cend() ? defaultValue : *k;
}

LanguageFile LanguageFile::parse(const QByteArray& content) {
    LanguageFile file;
    std::optional<QString> section; // lower case; nothing before the first section
    for (const QByteArray& raw : rawLines(withoutByteOrderMark(IniFile::unicodeAsUtf8(content)))) {
        const QString line = strip(IniFile::decodeLine(raw));
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (isSectionLine(line)) {
            section = strip(line.mid(1, line.size() - 2)).toLower();
            file.sections[*section].clear(); // a repeated section replaces the earlier one
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!section || eq < 0)
            continue;
        file.sections[*section].insert(strip(line.left(eq)).toLower(), strip(line.mid(eq + 1)));
    }
    return file;
}
