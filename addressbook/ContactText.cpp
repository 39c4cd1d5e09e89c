#include "ContactText.h"

#include "platform/IniFile.h"

#include <QByteArray>
#include <QHash>

namespace {

// Windows-1252 byte of each character it can hold above ASCII, found by
// decoding each single byte (a lone byte >= 0x80 is never valid UTF-8).
const QHash<char16_t, char>& Cp1252Bytes() {
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> map;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString decoded = IniFile::decodeLine(QByteArray(1, static_cast<char>(b)));
            if (decoded.size() == 1 && decoded.at(0) != QChar(0xFFFD))
                map.insert(decoded.at(0).unicode(), static_cast<char>(b));
        }
        return map;
    }();
    return bytes;
}

} // namespace

QString CellText(const std::string& cell) { return IniFile::decodeLine(QByteArray::fromStdString(cell)); }

std::string CellBytes(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += static_cast<char>(c.unicode());
            continue;
        }
        const auto found = Cp1252Bytes().constFind(c.unicode());
        if (found == Cp1252Bytes().constEnd())
            return text.toUtf8().toStdString();
        out += found.value();
    }
    // Rare Windows-1252 texts ("Ã©") read back as other UTF-8 text.
    if (CellText(out) != text)
        return text.toUtf8().toStdString();
    return out;
}
