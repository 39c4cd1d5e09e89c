// The compression job's calls into the audio library: the codec manager's
// conversion and the Opus encoder (declared in CompressionJob.h).
#include "app/CompressionJob.h"

#include "audio/UDSObject.h"
#include "audio/UDSOpusStream.h"
#include "audio/WaveFileConversion.h"

#include <QFile>

bool ConvertWithCodecManager(int formatTag, const QString& inputFile, const QString& outputFile) {
    // Channels, rate and bits are left to the negotiation to complete.
    TDSWaveFormat target;
    target.SetFormatTag(static_cast<uint16_t>(formatTag));
    std::string error;
    try {
        return ConvertWaveFile(QFile::encodeName(inputFile).toStdString(), QFile::encodeName(outputFile).toStdString(),
                               target, error);
    } catch (const EDSError&) {
        return false;
    }
}

bool EncodeOpusVoice(const QString& inputFile, const QString& outputFile) {
    TDSOpusVoiceSettings settings;
    settings.EncoderName = "Parlora " PARLORA_VERSION;
    std::string error;
    try {
        return EncodeOpusFile(QFile::encodeName(inputFile).toStdString(), QFile::encodeName(outputFile).toStdString(),
                              settings, error);
    } catch (const EDSError&) {
        return false;
    }
}
