#include "update/VersionAnswer.h"

#include <QStringDecoder>

#include <algorithm>

namespace UpdateCheck {

namespace {

bool isTextControl(char ch) {
    return ch == '\t' || ch == '\r' || ch == '\n';
}

bool isText(const QByteArray& bytes) {
    const bool noControls = std::none_of(bytes.cbegin(), bytes.cend(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return (byte < 0x20 && !isTextControl(ch)) || byte == 0x7F;
    });
    if (!noControls)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

QByteArray firstLine(const QByteArray& text) {
    const auto end = std::find_if(text.cbegin(), text.cend(), [](char ch) { return ch == '\r' || ch == '\n'; });
    return text.left(end - text.cbegin());
}

} // namespace

std::optional<QString> ParseVersionAnswer(const QByteArray& answer) {
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    const QByteArray text = answer.startsWith(byteOrderMark) ? answer.mid(byteOrderMark.size()) : answer;
    if (!isText(text))
        return std::nullopt;
    const QByteArray line = firstLine(text);
    if (line.trimmed().isEmpty() || line.size() > kMaxVersionLine || line.contains('<') || line.contains('>'))
        return std::nullopt;
    return QString::fromUtf8(line);
}

} // namespace UpdateCheck
