// parlora-convert: converts a WAVE file the way the program compresses a
// take: a read chain from the input to the target format, then a WAVE
// writer over the output file (or the Opus stage, with --opus), and a copy
// in 8192-byte blocks. A recording
// of a rate that the program's negotiation does not walk (16000 or 48000 Hz)
// is first resampled to the nearest rate that the codec takes. The output is
// written beside its name and renamed over it on success, so a failure
// leaves whatever had that name as it was and nothing new. Exit status 0 on
// success, 1 when the conversion fails, 2 for a wrong command line.

#include "audio/UDSObject.h"
#include "audio/UDSOpusStream.h"
#include "audio/WaveFileConversion.h"
#include "tools/ConvertOptions.h"
#include "tools/ConvertRoad.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

std::unique_ptr<TDSWaveFormat> TargetFormat(const ConvertOptions& options) {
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

// The program's Opus voice file, as the compression job makes it.
bool EncodeOpus(const ConvertOptions& options, std::string& error) {
    TDSOpusVoiceSettings settings;
    settings.EncoderName = "Parlora " PARLORA_VERSION;
    return EncodeOpusFile(options.input, options.output, settings, error);
}

bool ConvertToTag(const ConvertOptions& options, std::string& error) {
    const auto target = TargetFormat(options);
    const auto resample = ResampleStepFor(options.input, *target);
    std::vector<const TDSWaveFormat*> road;
    if (resample)
        road.push_back(resample.get());
    road.push_back(target.get());
    return ConvertWaveFile(options.input, options.output, road, error);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(ConvertUsage(), stdout);
        return 0;
    }
    std::string error;
    const auto options = ParseConvertOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "parlora-convert: %s\n%s", error.c_str(), ConvertUsage());
        return 2;
    }
    // Converting a file onto itself would replace the take being read.
    if (SameFile(options->input, options->output)) {
        std::fprintf(stderr, "parlora-convert: the output would overwrite the input\n");
        return 1;
    }
    bool converted = false;
    try {
        // Any rate: recordings of other rates are resampled for a codec,
        // and their channels mixed down for Opus at their own rate.
        InstallResampling();
        converted = options->opus ? EncodeOpus(*options, error) : ConvertToTag(*options, error);
    } catch (const EDSError&) {
        error = "the conversion failed";
    }
    if (!converted) {
        std::fprintf(stderr, "parlora-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
