/*
 * Reads and writes PCM WAVE data. parsePcmWave walks the RIFF chunks, taking the format from the
 * first "fmt " chunk (checked by pcmFormatOf) and the samples from the first "data" chunk;
 * readPcmWave wraps it with file errors phrased for the user. PcmFormat converts between byte
 * counts and milliseconds and into a QAudioFormat. pcmWaveBytes builds a file through the audio
 * library's writer, and writePcmWave hands the result to files::ReplaceFile.
 */
#include "AudioWave.h"

#include "QtSafeFile.h"
#include "audio/ByteStream.h"
#include "audio/UDSWaveStream.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

// The sample format of a "fmt " chunk, if it is PCM the sound server can take.
std::optional<PcmFormat> pcmFormatOf(const char* fmt, qsizetype size, QString* error) {
    // Sixteen bytes hold the fields read below, up to the bits per sample at offset 14.
    if (size < 16) {
        *error = QStringLiteral("the format description is damaged");
        return std::nullopt;
    }
    quint16 tag = le16(fmt);
    // WAVE_FORMAT_EXTENSIBLE carries the real tag in the first two bytes of
    // its sub-format GUID.
    if (tag == kFormatExtensible && size >= 26)
        tag = le16(fmt + 24);
    PcmFormat format;
    format.channels = le16(fmt + 2);
    format.sampleRate = le32(fmt + 4);
    format.bitsPerSample = le16(fmt + 14);
    if (tag != kFormatPcm) {
        *error = QStringLiteral("the recording format is not PCM (format tag %1)").arg(tag);
        return std::nullopt;
    }
    // Only these three sample sizes have a matching QAudioFormat sample format in toQAudioFormat.
    // The channel and rate limits bound what is accepted.
    const bool supportedBits = format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 32;
    if (!supportedBits || format.channels == 0 || format.channels > 8 || format.sampleRate < 1000 ||
        format.sampleRate > 192000) {
        *error = QStringLiteral("the recording format (%1 Hz, %2 bits, %3 channels) is not supported")
                     .arg(format.sampleRate)
                     .arg(format.bitsPerSample)
                     .arg(format.channels);
        return std::nullopt;
    }
    return format;
}

} // namespace

QAudioFormat PcmFormat::toQAudioFormat() const {
    QAudioFormat f;
    f.setSampleRate(static_cast<int>(sampleRate));
    f.setChannelCount(channels);
    switch (bitsPerSample) {
    case 8: f.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: f.setSampleFormat(QAudioFormat::Int16); break;
    case 32: f.setSampleFormat(QAudioFormat::Int32); break;
    // Not reached by formats that came through pcmFormatOf, which rejects other sample sizes.
    default: f.setSampleFormat(QAudioFormat::Unknown); break;
    }
    return f;
}

qint64 PcmFormat::bytesToMs(qint64 bytes) const {
    if (!isValid() || bytes <= 0)
        return 0;
    // Partial frames are dropped and the result rounds down: 1000 bytes of 4-byte frames at 8000
    // Hz give 250 frames, or 31 ms.
    const qint64 frames = bytes / bytesPerFrame();
    return frames * 1000 / sampleRate;
}

qint64 PcmFormat::msToBytes(qint64 ms) const {
    if (!isValid() || ms <= 0)
        return 0;
    // Dividing by 1000 before multiplying by the frame size keeps the result a whole number of
    // frames. Example: 10 ms at 22050 Hz gives 220500 / 1000 = 220 frames, times bytesPerFrame().
    return ms * sampleRate / 1000 * bytesPerFrame();
}

std::optional<PcmWave> parsePcmWave(const QByteArray& bytes, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("it is not a WAVE file");
        return std::nullopt;
    }
    std::optional<PcmFormat> format;
    std::optional<QByteArray> samples;
    qsizetype at = 12;
    // Chunks: four-letter id, 32-bit size, data padded to an even size. A
    // size running past the end (a file cut short) keeps what is there.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        // Widened to 64 bits, so adding the pad byte or comparing with what remains cannot
        // overflow.
        const qint64 declared = le32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A declared size larger than what remains is cut to the remaining bytes, so a data chunk
        // cut short still yields its samples.
        const qsizetype available = static_cast<qsizetype>(qMin<qint64>(declared, bytes.size() - body));
        // Later duplicates of either chunk are skipped. A rejected format ends parsing at once
        // with pcmFormatOf's message.
        if (id == "fmt " && !format) {
            format = pcmFormatOf(bytes.constData() + body, available, error);
            if (!format)
                return std::nullopt;
        } else if (id == "data" && !samples) {
            samples = bytes.mid(body, available);
        }
        // Steps past the body and its pad byte: a 17-byte chunk at 12 moves at to 12 + 8 + 18 =
        // 38. A size running past the end moves at to the end, which ends the loop.
        at = body + static_cast<qsizetype>(qMin<qint64>(declared + (declared & 1), bytes.size() - body));
    }
    if (!format) {
        *error = QStringLiteral("the WAVE file has no format description");
        return std::nullopt;
    }
    // A file without a data chunk gives a wave with no samples, not an error.
    PcmWave wave{*format, samples.value_or(QByteArray())};
    // Drops a trailing partial frame: 1001 bytes of 4-byte frames keep 1000.
    wave.samples.truncate(wave.samples.size() - wave.samples.size() % format->bytesPerFrame());
    return wave;
}

std::optional<PcmWave> readPcmWave(const QString& fileName, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QFileInfo::exists(fileName)
                     ? QStringLiteral("The file \"%1\" cannot be read: %2.").arg(fileName, file.errorString())
                     : QStringLiteral("The file \"%1\" cannot be found.").arg(fileName);
        return std::nullopt;
    }
    QString reason;
    auto wave = parsePcmWave(file.readAll(), &reason);
    if (!wave)
        *error = QStringLiteral("The file \"%1\" cannot be used: %2.").arg(fileName, reason);
    return wave;
}

QByteArray pcmWaveBytes(const PcmFormat& format, const QByteArray& samples) {
    // The audio library's WAVE writer makes the file, so that the program
    // has one WAVE writer: RIFF, an 18-byte "fmt " chunk, "data", samples
    // and a pad byte when their count is odd.
    TDSWaveFormat waveFormat;
    waveFormat.SetFormatTag(kFormatPcm)
        .SetChannels(format.channels)
        .SetSamplesPerSec(format.sampleRate)
        .SetBitsPerSample(format.bitsPerSample);
    TMemoryStream memory;
    try {
        TDSTStream stream(memory);
        auto writer = TDSMMIOWaveStream::OpenForWriting(stream, waveFormat);
        // The writer's count is compared with the sample size. A short write, a failed Finish and
        // a thrown EDSError all give an empty array, which writePcmWave treats as failure.
        const auto size = static_cast<quint32>(samples.size());
        if (!writer || writer->Write(MakeMemoryArea(samples.constData(), size)) != static_cast<qint32>(size) ||
            !writer->Finish())
            return {};
    } catch (const EDSError&) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(memory.Bytes().data()),
                      static_cast<qsizetype>(memory.Bytes().size()));
}

bool writePcmWave(const QString& fileName, const PcmFormat& format, const QByteArray& samples) {
    if (!format.isValid())
        return false;
    const QByteArray bytes = pcmWaveBytes(format, samples);
    // An empty array is what pcmWaveBytes gives when it fails, so nothing is written then.
    return !bytes.isEmpty() && files::ReplaceFile(fileName, bytes);
}
