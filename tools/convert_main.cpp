// parlora-convert: converts a WAVE file the way the program compresses a
// take: a read chain from the input to the target format, then a WAVE
// writer over the output file, and a copy in 8192-byte blocks. Exit status
// 0 on success, 1 when the conversion fails (the output is then removed),
// 2 for a wrong command line.

#include "audio/ByteStream.h"
#include "audio/UDSObject.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"
#include "tools/ConvertOptions.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

std::unique_ptr<TDSWaveFormat> TargetFormat(const ConvertOptions& options)
{
    auto target = std::make_unique<TDSWaveFormat>();
    target->SetFormatTag(options.tag);
    if (options.rate)
        target->SetSamplesPerSec(*options.rate);
    if (options.channels)
        target->SetChannels(*options.channels);
    if (options.bits)
        target->SetBitsPerSample(*options.bits);
    return target;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The compression road; false with `error` set when it fails. Streams are
// released in reverse order of creation on every path.
bool Convert(const ConvertOptions& options, std::string& error)
{
    TDSWaveStreamFactory factory;
    factory.SetTargetFormat(TargetFormat(options).get());
    auto source = factory.OpenReadStream(options.input);
    if (!source) {
        error = "cannot read " + options.input + " or convert it into that format";
        return false;
    }
    factory.Reset();
    TFileStream file(options.output, TFileStream::fmCreate);
    if (!file.IsOpen()) {
        error = "cannot create " + options.output;
        return false;
    }
    bool copied = false;
    {
        TDSTStream bytes(file);
        auto destination = factory.OpenWriteStream(bytes, *source->GetFormat());
        if (destination) {
            copied = TDSStream::Copy(*source, *destination);
            source.reset();
            // Settles the chunk sizes; a failure there is a damaged file.
            auto* writer = dynamic_cast<TDSMMIOWaveStream*>(destination.get());
            if (copied && writer != nullptr)
                copied = writer->Finish();
        }
    }
    const bool closed = file.Close();
    if (!copied || !closed) {
        error = "cannot write " + options.output;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseConvertOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "parlora-convert: %s\n%s", error.c_str(), ConvertUsage());
        return 2;
    }
    // Creating the output truncates it: never when it is the input.
    if (SameFile(options->input, options->output)) {
        std::fprintf(stderr, "parlora-convert: the output would overwrite the input\n");
        return 1;
    }
    bool converted = false;
    try {
        converted = Convert(*options, error);
    } catch (const EDSError&) {
        error = "the conversion failed";
    }
    if (!converted) {
        std::error_code ignored;
        std::filesystem::remove(options->output, ignored);
        std::fprintf(stderr, "parlora-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
