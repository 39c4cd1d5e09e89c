/*
 * Inspects audio files for tests, either by running ffprobe and ffmpeg as child processes and
 * parsing what they print, or by reading WAVE bytes directly. ProbeAudio takes codec, rate and
 * channels from ffprobe, then gets the length from DecodeWithFfmpeg's sample count at 8000 Hz.
 */
#include "Media.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

ProbedAudio ProbeAudio(const QString& file) {
    ProbedAudio probed;
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=codec_name,sample_rate,channels", "-of", "default=noprint_wrappers=1", file});
    // On a timeout or a non-zero exit, returns before ok is set.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return probed;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Everything after the first '=' is the value, so a value that holds '=' stays whole.
        const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
        if (key == u"codec_name")
            probed.codec = value;
        else if (key == u"sample_rate")
            probed.sampleRate = value.toInt();
        else if (key == u"channels")
            probed.channels = value.toInt();
    }
    // The decoded length: decode to raw samples and count them.
    const std::optional<std::vector<int16_t>> samples = DecodeWithFfmpeg(file, 8000);
    if (!samples)
        return probed;
    // The decode is mono at 8000 Hz, so 16000 samples give 2.0 seconds.
    probed.seconds = static_cast<double>(samples->size()) / 8000.0;
    probed.ok = true;
    return probed;
}

std::optional<std::vector<int16_t>> DecodeWithFfmpeg(const QString& file, int sampleRate) {
    QProcess decode;
    decode.start("ffmpeg",
                 {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", QString::number(sampleRate), "-"});
    if (!decode.waitForFinished(120000) || decode.exitCode() != 0)
        return std::nullopt;
    const QByteArray bytes = decode.readAllStandardOutput();
    // Two bytes per sample; an odd trailing byte is dropped by the division.
    std::vector<int16_t> samples(static_cast<size_t>(bytes.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return samples;
}

QStringList RiffChunks(const QByteArray& file) {
    QStringList chunks;
    if (file.size() < 12 || !file.startsWith("RIFF"))
        return chunks;
    // Chunks begin after the 12-byte header: "RIFF", size, form type.
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        chunks.append(QString::fromLatin1(file.mid(at, 4)));
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        // Odd sizes carry a pad byte: size 5 advances 8+5+1=14. A size that runs past the end ends
        // the loop.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

int WaveFormatTag(const QByteArray& file) {
    // The tag is the two bytes after the chunk's id and size, 8 bytes past the first "fmt " found
    // anywhere in the file.
    const qsizetype fmt = file.indexOf("fmt ");
    if (fmt < 0 || fmt + 10 > file.size())
        return 0;
    return qFromLittleEndian<quint16>(file.constData() + fmt + 8);
}
