// Fuzz target: the language-file reader over a file from outside (any
// encoding, any line ends), as a translation a user drops into the
// Languages folder. What it reads must be names and values as the format
// defines them, and must read back the same when written out again.

#include "i18n/IniLang.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool isStrippable(QChar ch) {
    return ch.unicode() <= 0x20 || ch.category() == QChar::Other_Control || ch == QChar::ByteOrderMark;
}

// Stripped at both ends, and folded to lower case where asked.
bool isWellFormed(const QString& text, bool lowerCase) {
    if (!text.isEmpty() && (isStrippable(text.front()) || isStrippable(text.back())))
        return false;
    if (text.contains(u'\r') || text.contains(u'\n'))
        return false;
    return !lowerCase || text == text.toLower();
}

// The file as the format writes it, UTF-8, one section after another.
QByteArray written(const LanguageFile& file) {
    QByteArray out;
    for (auto s = file.sections.cbegin(); s != file.sections.cend(); ++s) {
        out += '[' + s.key().toUtf8() + "]\r\n";
        for (auto k = s->cbegin(); k != s->cend(); ++k)
            out += k.key().toUtf8() + '=' + k->toUtf8() + "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LanguageFile file = LanguageFile::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (auto s = file.sections.cbegin(); s != file.sections.cend(); ++s) {
        if (!isWellFormed(s.key(), true))
            __builtin_trap();
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            if (!isWellFormed(k.key(), true) || k.key().contains(u'=') || !isWellFormed(*k, false))
                __builtin_trap();
        }
    }
    if (LanguageFile::parse(written(file)).sections != file.sections)
        __builtin_trap();
    return 0;
}
