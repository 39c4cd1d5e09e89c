#pragma once
// The entries of a file dialog's list of file types.

#include <QString>

// The kind of file through the message lookup, then its name patterns, which
// no language changes: FileTypeFilter("wav file", "WavFile", "*.wav") gives
// "WAV-Datei (*.wav)" under German.
QString FileTypeFilter(const QString& defaultDescription, const QString& key, const QString& patterns);
