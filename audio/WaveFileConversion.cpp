#include "audio/WaveFileConversion.h"

#include "audio/ByteStream.h"
#include "audio/UDSObject.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"
#include "files/SafeFile.h"

#include <memory>

namespace {

// The input read through each step of the road, or nothing.
std::unique_ptr<TDSStream> OpenRoad(TDSWaveStreamFactory& factory, const std::string& input,
                                    const std::vector<const TDSWaveFormat*>& road)
{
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

bool ConvertWaveFile(const std::string& input, const std::string& output, const TDSWaveFormat& target, std::string& error)
{
    return ConvertWaveFile(input, output, std::vector<const TDSWaveFormat*>{&target}, error);
}

bool ConvertWaveFile(const std::string& input, const std::string& output, const std::vector<const TDSWaveFormat*>& road,
                     std::string& error)
{
    TDSWaveStreamFactory factory;
    std::unique_ptr<TDSStream> source = OpenRoad(factory, input, road);
    if (!source) {
        error = "cannot read " + input + " or convert it into that format";
        return false;
    }
    // The write side must not convert a second time.
    factory.Reset();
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
        std::unique_ptr<TDSStream> destination = factory.OpenWriteStream(bytes, *source->GetFormat());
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
