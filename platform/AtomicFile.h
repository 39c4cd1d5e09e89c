#pragma once
// Replaces a file's whole content so that the file is always either the old
// one or the complete new one: the bytes go to a private file beside it,
// are synced to disk, and only then renamed over it. A short write (full
// disk, size limit) is a failure; the old file is left untouched.

#include <QByteArray>
#include <QString>

bool WriteFileAtomically(const QString& path, const QByteArray& content);

// Copies a file in blocks of blockSize bytes the same way: the destination
// is either left as it was or replaced by a complete copy. On failure gives
// false and the system's text of the I/O error in *errorText.
bool CopyFileAtomically(const QString& source, const QString& destination, qsizetype blockSize, QString* errorText);
