#include "audio/WaveFileConversion.h"

#include "audio/ByteStream.h"
#include "audio/UDSObject.h"
#include "audio/UDSOpusStream.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"
#include "files/SafeFile.h"

#include <memory>

namespace {

// The input read through each step of the road, or nothing.
std::unique_ptr<TDSStream> OpenRoad(TDSWaveStreamFactory& factory, const std::string& input,
                                    const std::vector<const TDSWaveFormat*>& road) {
    std::unique_ptr<TDSStream> source;
    for (const TDSWaveFormat* step : road) {
        factory.SetTargetFormat(step);
        source = source ? factory.OpenReadStream(std::move(source)) : factory.OpenReadStream(input);
        if (!source)
            return nullptr;
    }
    return source;
}

} // namespace

bool ConvertWaveFile(const std::string& input, const std::string& output, const TDSWaveFormat& target,
                     std::string& error) {
    return ConvertWaveFile(input, output, std::vector<const TDSWaveFormat*>{&target}, error);
}

bool ConvertWaveFile(const std::string& input, const std::string& output, const std::vector<const TDSWaveFormat*>& road,
                     std::string& error) {
    return WriteConvertedFile(
        input, output, road,
        [](TDSWaveStreamFactory& factory, TDSTStream& bytes, TDSStream& source) {
            // The write side must not convert a second time.
            factory.Reset();
            return factory.OpenWriteStream(bytes, *source.GetFormat());
        },
        error);
}

bool EncodeOpusFile(const std::string& input, const std::string& output, const TDSOpusVoiceSettings& settings,
                    std::string& error) {
    // The input's own rate: the encoder resamples any rate itself.
    TDSWaveFormat pcm;
    pcm.SetFormatTag(WaveFormatRecord::TagPCM).SetChannels(1).SetBitsPerSample(16);
    return WriteConvertedFile(
        input, output, {&pcm},
        [&settings](TDSWaveStreamFactory&, TDSTStream& bytes, TDSStream& source) {
            std::unique_ptr<TDSStream> stage;
            if (const TDSFormat* format = source.GetFormat())
                stage = TDSOpusWriteStream::Create(bytes.Stream(), *format, settings);
            return stage;
        },
        error);
}

bool WriteConvertedFile(const std::string& input, const std::string& output,
                        const std::vector<const TDSWaveFormat*>& road, const OutputStage& openOutput,
                        std::string& error) {
    TDSWaveStreamFactory factory;
    std::unique_ptr<TDSStream> source = OpenRoad(factory, input, road);
    if (!source) {
        error = "cannot read " + input + " or convert it into that format";
        return false;
    }
    // The output is written beside its name and put in place only when it
    // is complete: a failure leaves any earlier file of that name as it was.
    files::ReplacementFile replacement(output);
    if (!replacement.IsOpen()) {
        error = replacement.Problem().Text();
        return false;
    }
    TFileStream file(replacement.PrivatePath(), TFileStream::fmOpenReadWrite);
    if (!file.IsOpen()) {
        error = "cannot create " + output;
        return false;
    }
    bool written = false;
    {
        TDSTStream bytes(file);
        std::unique_ptr<TDSStream> destination = openOutput(factory, bytes, *source);
        if (destination) {
            written = TDSStream::Copy(*source, *destination);
            source.reset();
            // Writes the codec's tail and settles the chunk sizes; a failure
            // there leaves a damaged file.
            written = destination->Finish() && written;
        }
    }
    const bool closed = file.Close();
    if (!written || !closed) {
        error = "cannot write " + output;
        return false;
    }
    if (!replacement.Commit()) {
        error = replacement.Problem().Text();
        return false;
    }
    return true;
}
