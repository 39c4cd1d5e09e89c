#pragma once
// The safe-file library (files/SafeFile.h) for Qt's file names and byte
// arrays: names are encoded the way QFile encodes them.

#include "files/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace files {

inline std::string LocalName(const QString& path) { return QFile::encodeName(path).toStdString(); }

inline bool ReplaceFile(const QString& target, const QByteArray& content, Failure* problem = nullptr) {
    return ReplaceFile(LocalName(target),
                       std::string_view(content.constData(), static_cast<std::size_t>(content.size())), problem);
}

} // namespace files
