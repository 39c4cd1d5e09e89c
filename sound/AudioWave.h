#pragma once
// PCM WAVE files as the recording device and the sound player see them: the
// sample format of a file, its samples, and the writing of a take. Only
// plain PCM (8, 16 or 32 bits per sample) is taken; anything else is for
// the audio library's converters, not for the sound server.

#include "audio/PcmFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct PcmWave {
    PcmFormat format;
    QByteArray samples; // whole frames only
};

// Reads the bytes of a RIFF/WAVE file through the audio library's WAVE
// reader, the one the compression road reads the take with. On failure
// returns nothing and puts the reason, fit for the user, into *error.
std::optional<PcmWave> parsePcmWave(const QByteArray& fileBytes, QString* error);

// Reads and parses a file; the error names the file.
std::optional<PcmWave> readPcmWave(const QString& fileName, QString* error);

// The bytes of a PCM WAVE file as the audio library writes it: a 46-byte
// header (RIFF, an 18-byte "fmt " chunk, "data"), the samples and a pad byte
// when their count is odd. Empty when the file cannot be made.
QByteArray pcmWaveBytes(const PcmFormat& format, const QByteArray& samples);

// Writes a take as a PCM WAVE file. The file is replaced whole or not at all,
// so a failed write (full disk) never leaves half a file behind. This is the
// one place where takes are written.
bool writePcmWave(const QString& fileName, const PcmFormat& format, const QByteArray& samples);
