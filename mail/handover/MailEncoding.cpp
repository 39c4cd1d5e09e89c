/*
 * Turns message values into text that a mail client parses one value at a time. Recipient lines
 * are forced into single mailboxes and subjects onto one line. Everything placed in a mailto: URL
 * is percent-encoded as UTF-8 bytes. mailtoUrl builds on safeRecipients, oneLine, encodeComponent
 * and fileUrl, while splitMailbox reads back the "Name <address>" form that mailbox writes.
 */
#include "MailEncoding.h"

#include <QFileInfo>

#include <algorithm>

namespace MailHandover {
namespace {

// Lines of only whitespace are dropped; kept lines are not trimmed.
QStringList nonEmpty(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    return kept;
}

// '@' stays literal. A comma inside a recipient is encoded as %2C, so the joining commas are the
// only separators.
QString joinEncoded(const QStringList& recipients) {
    QStringList encoded;
    for (const QString& r : recipients)
        encoded.append(encodeComponent(r, QStringLiteral("@")));
    return encoded.join(u',');
}

// RFC 5322 "atext" (and, as RFC 6532 allows, every non-ASCII letter): a
// display name of only these and blanks needs no quotes.
bool isAtomText(QChar c) {
    // Every character at 0x80 or above counts as atom text.
    return c.isLetterOrNumber() || c.unicode() >= 0x80 || QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool needsQuotes(const QString& name) {
    // Blanks between atoms need no quotes. "Ann Lee" stays bare, but "Lee, Ann" is quoted because
    // of the comma.
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c != u' ' && !isAtomText(c); });
}

// Control characters (line breaks, tabs, escapes) become blanks, runs of
// blanks one: a display name is one line of text.
QString plainLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        // Other_Control covers tab, carriage return and line feed; simplified then trims and
        // collapses the blanks.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line.simplified();
}

// An address a client reads as exactly one address: no blanks, brackets,
// quotes or separators.
bool isPlainAddress(const QString& address) {
    // An empty address is never plain.
    return !address.isEmpty() && std::none_of(address.cbegin(), address.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || QStringView(u"<>()[],;:\\\"").contains(c);
    });
}

} // namespace

QString mailbox(const QString& name, const QString& address) {
    const QString bare = address.trimmed();
    const QString display = plainLine(name);
    // A name is dropped when the address is not plain; the whole address becomes one recipient
    // through safeRecipient.
    if (!isPlainAddress(bare))
        return safeRecipient(bare);
    // A name equal to the address, ignoring case, adds nothing and is left out.
    if (display.isEmpty() || display.compare(bare, Qt::CaseInsensitive) == 0)
        return bare;
    if (!needsQuotes(display))
        return display + QStringLiteral(" <") + bare + u'>';
    QString quoted = display;
    // Backslashes are doubled before quotes are escaped, so the escapes added for quotes are not
    // doubled again. For example, Lee "Al" becomes "Lee \"Al\"" <a@b>.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'"', QLatin1String("\\\""));
    return u'"' + quoted + QStringLiteral("\" <") + bare + u'>';
}

Mailbox splitMailbox(const QString& line) {
    const QString text = line.trimmed();
    // The last '<' is used so that one inside a quoted name does not split too early. A line that
    // does not end in '>' is all address.
    const qsizetype open = text.lastIndexOf(u'<');
    if (!text.endsWith(u'>') || open < 0)
        return {QString(), text};
    // size - open - 2 takes the characters between the '<' and the final '>': "x <a@b>" gives name
    // "x" and address "a@b".
    Mailbox parts{text.left(open).trimmed(), text.mid(open + 1, text.size() - open - 2).trimmed()};
    if (parts.name.size() >= 2 && parts.name.startsWith(u'"') && parts.name.endsWith(u'"')) {
        QString unquoted;
        const QString inner = parts.name.mid(1, parts.name.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // A backslash keeps the character after it; a lone trailing backslash is kept as it
            // is.
            if (inner[i] == u'\\' && i + 1 < inner.size())
                ++i;
            unquoted += inner[i];
        }
        parts.name = unquoted;
    }
    return parts;
}

QStringList safeRecipients(const QStringList& lines) {
    QStringList safe;
    for (const QString& line : nonEmpty(lines))
        safe.append(safeRecipient(line));
    return safe;
}

QString oneLine(QString text) {
    // CRLF is replaced first so that it becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString safeRecipient(const QString& line) {
    const QString text = oneLine(line);
    bool inQuotes = false;
    bool single = true;
    // The scan stops at the first ',', ';' or ':' found outside quotes.
    for (qsizetype i = 0; i < text.size() && single; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // Inside quotes, a backslash skips the character it escapes.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inQuotes = false;
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',' || c == u';' || c == u':') {
            single = false;
        }
    }
    // Unbalanced quotes also cause the whole line to be quoted. Ann, Bob becomes "Ann, Bob".
    if (single && !inQuotes)
        return text;
    QString quoted = text;
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'"', QLatin1String("\\\""));
    return u'"' + quoted + u'"';
}

QString encodeComponent(const QString& text, const QString& keep) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Works on UTF-8 bytes, so each byte of a non-ASCII character is encoded: "é" becomes %C3%A9.
    for (const char ch : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           (byte < 0x80 && keep.contains(QLatin1Char(static_cast<char>(byte))));
        if (plain) {
            out.append(QLatin1Char(static_cast<char>(byte)));
        } else {
            out.append(u'%');
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0x0F]));
        }
    }
    return out;
}

QString fileUrl(const QString& path) {
    // '/' is kept so the path keeps its structure; the path is made absolute first.
    return QStringLiteral("file://") + encodeComponent(QFileInfo(path).absoluteFilePath(), QStringLiteral("/"));
}

// To recipients follow "mailto:" directly and empty fields are left out. For to {a@b} and subject
// "Hi there" the result is mailto:a@b?subject=Hi%20there. The body keeps its line breaks, encoded.
QString mailtoUrl(const MailMessage& m, bool withAttachments) {
    QStringList fields;
    const QStringList cc = safeRecipients(m.cc);
    if (!cc.isEmpty())
        fields << QStringLiteral("cc=") + joinEncoded(cc);
    const QStringList bcc = safeRecipients(m.bcc);
    if (!bcc.isEmpty())
        fields << QStringLiteral("bcc=") + joinEncoded(bcc);
    const QString subject = oneLine(m.subject);
    if (!subject.isEmpty())
        fields << QStringLiteral("subject=") + encodeComponent(subject);
    if (!m.body.isEmpty())
        fields << QStringLiteral("body=") + encodeComponent(m.body);
    if (withAttachments) {
        // The client decodes the field once and then reads a file address,
        // so the address is encoded a second time.
        for (const QString& file : m.attachments)
            fields << QStringLiteral("attach=") + encodeComponent(fileUrl(file));
    }
    QString url = QStringLiteral("mailto:") + joinEncoded(safeRecipients(m.to));
    if (!fields.isEmpty())
        url += u'?' + fields.join(u'&');
    return url;
}

} // namespace MailHandover
