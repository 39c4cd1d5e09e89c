/*
 * Decides whether raw server bytes are a version file: it strips one leading UTF-8 mark, rejects
 * anything that is not text, then vets and returns the first line.
 */
#include "update/VersionAnswer.h"

#include <QStringDecoder>

#include <algorithm>

namespace UpdateCheck {

namespace {

bool isTextControl(char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; }

bool isText(const QByteArray& bytes) {
    const bool noControls = std::none_of(bytes.cbegin(), bytes.cend(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass here; the UTF-8 decode below judges them.
        return (byte < 0x20 && !isTextControl(ch)) || byte == 0x7F;
    });
    if (!noControls)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    // Only the error flag matters; the decoded text is discarded.
    return !utf8.hasError();
}

QByteArray firstLine(const QByteArray& text) {
    const auto end = std::find_if(text.cbegin(), text.cend(), [](char ch) { return ch == '\r' || ch == '\n'; });
    // The distance is the index of the first CR or LF, or the whole size if there is none:
    // "1.2\r\nx" gives "1.2".
    return text.left(end - text.cbegin());
}

} // namespace

std::optional<QString> ParseVersionAnswer(const QByteArray& answer) {
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    const QByteArray text = answer.startsWith(byteOrderMark) ? answer.mid(byteOrderMark.size()) : answer;
    if (!isText(text))
        return std::nullopt;
    // A second mark is nothing a version code is made of (and the decoder
    // would drop it unseen).
    const QByteArray bytes = firstLine(text);
    // The limit counts bytes, so a two-byte character uses two of the 64.
    if (bytes.size() > kMaxVersionLine || bytes.contains('<') || bytes.contains('>') || bytes.contains(byteOrderMark))
        return std::nullopt;
    const QString line = QString::fromUtf8(bytes);
    if (line.trimmed().isEmpty()) // blank in any script
        return std::nullopt;
    return line;
}

} // namespace UpdateCheck
