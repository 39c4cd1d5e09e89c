#pragma once
// Facts about audio files as outside programs see them, for end-to-end
// tests: ffprobe's reading of a file, and the chunks of a RIFF file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct ProbedAudio {
    bool ok = false;
    QString codec; // ffprobe's codec name, such as "gsm_ms" or "mp3"
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0; // duration of the decoded audio
};

// Decodes the whole file with ffmpeg and reports what it found.
ProbedAudio ProbeAudio(const QString& file);

// The whole file as ffmpeg decodes it, mixed to mono 16-bit samples at the
// rate given; nothing when ffmpeg fails.
std::optional<std::vector<int16_t>> DecodeWithFfmpeg(const QString& file, int sampleRate);

// The chunk identifiers of a RIFF file's top level, in order ("fmt ", "data").
QStringList RiffChunks(const QByteArray& file);
// The format tag of a WAVE file's "fmt " chunk (0 when there is none).
int WaveFormatTag(const QByteArray& file);
