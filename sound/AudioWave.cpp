#include "AudioWave.h"

#include "audio/ByteStream.h"
#include "audio/UDSWaveStream.h"
#include "platform/QtSafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The sample format of a wave format, if it is PCM the sound server can take.
std::optional<PcmFormat> pcmFormatOf(TDSWaveFormat& waveFormat, QString* error) {
    const quint16 tag = waveFormat.GetFormatTag();
    if (tag != WaveFormatRecord::TagPCM) {
        *error = QStringLiteral("the recording format is not PCM (format tag %1)").arg(tag);
        return std::nullopt;
    }
    PcmFormat format;
    format.channels = waveFormat.GetChannels();
    format.sampleRate = waveFormat.GetSamplesPerSec();
    format.bitsPerSample = waveFormat.GetBitsPerSample();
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

// Everything the "data" chunk holds; a size running past the end of the
// file (a file cut short) keeps what is there.
QByteArray readAllSamples(TDSStream& wave) {
    QByteArray samples;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const int32_t n = wave.Read(MakeMemoryArea(block.data(), static_cast<uint32_t>(block.size())));
        if (n <= 0)
            break;
        samples.append(block.constData(), n);
    }
    return samples;
}

// The take of a WAVE file opened by the audio library's reader, the one
// that also reads it for compression, so that a take the device accepts is
// one the compression road accepts too.
std::optional<PcmWave> pcmWaveOf(std::unique_ptr<TDSMMIOWaveStream> wave, QString* error) {
    if (!wave) {
        *error = QStringLiteral("it is not a WAVE file with a format description and audio data");
        return std::nullopt;
    }
    auto* streamFormat = dynamic_cast<TDSWaveStreamFormat*>(wave->GetFormat());
    if (!streamFormat) {
        *error = QStringLiteral("the WAVE file has no format description");
        return std::nullopt;
    }
    auto format = pcmFormatOf(streamFormat->WaveFormat(), error);
    if (!format)
        return std::nullopt;
    PcmWave result{*format, readAllSamples(*wave)};
    result.samples.truncate(result.samples.size() - result.samples.size() % format->bytesPerFrame());
    return result;
}

// Runs a read of the library, whose failures inside a damaged file raise.
template <typename Read>
std::optional<PcmWave> readGuarded(Read read, QString* error) {
    try {
        return read();
    } catch (const EDSError&) {
        *error = QStringLiteral("the WAVE file is damaged");
        return std::nullopt;
    }
}

} // namespace

std::optional<PcmWave> parsePcmWave(const QByteArray& bytes, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    return readGuarded(
        [&]() -> std::optional<PcmWave> {
            TMemoryStream memory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            TDSTStream stream(memory);
            return pcmWaveOf(TDSMMIOWaveStream::OpenForReading(stream), error);
        },
        error);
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
    file.close();
    QString reason;
    auto wave = readGuarded(
        [&] {
            return pcmWaveOf(TDSMMIOWaveStream::OpenForReading(QFile::encodeName(fileName).toStdString()), &reason);
        },
        &reason);
    if (!wave)
        *error = QStringLiteral("The file \"%1\" cannot be used: %2.").arg(fileName, reason);
    return wave;
}

QByteArray pcmWaveBytes(const PcmFormat& format, const QByteArray& samples) {
    // The audio library's WAVE writer makes the file, so that the program
    // has one WAVE writer: RIFF, an 18-byte "fmt " chunk, "data", samples
    // and a pad byte when their count is odd.
    TDSWaveFormat waveFormat;
    waveFormat.SetFormatTag(WaveFormatRecord::TagPCM)
        .SetChannels(format.channels)
        .SetSamplesPerSec(format.sampleRate)
        .SetBitsPerSample(format.bitsPerSample);
    TMemoryStream memory;
    try {
        TDSTStream stream(memory);
        auto writer = TDSMMIOWaveStream::OpenForWriting(stream, waveFormat);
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
    return !bytes.isEmpty() && files::ReplaceFile(fileName, bytes);
}
