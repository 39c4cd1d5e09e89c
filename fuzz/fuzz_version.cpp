// Fuzz target: the update check's reading of the server's answer, which may
// be anything a network hands out with status 200 (a login page, a
// compressed file, bytes cut anywhere). A version line it accepts is a
// short line of text from the start of the answer, and reads as itself.

#include "update/VersionAnswer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> line = UpdateCheck::ParseVersionAnswer(answer);
    if (!line)
        return 0;
    const QByteArray bytes = line->toUtf8();
    const bool fromTheStart = answer.startsWith(bytes) || answer.startsWith("\xEF\xBB\xBF" + bytes);
    if (bytes.trimmed().isEmpty() || bytes.size() > UpdateCheck::kMaxVersionLine || !fromTheStart ||
        bytes.contains('\r') || bytes.contains('\n') || bytes.contains('<') || bytes.contains('>'))
        __builtin_trap();
    if (UpdateCheck::ParseVersionAnswer(bytes) != line)
        __builtin_trap();
    return 0;
}
