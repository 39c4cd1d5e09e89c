// parlora-convert: converts a WAVE file the way the program compresses a
// take: the clean-up when asked for (into a temporary file beside the
// output), then a read chain from the input to the target format, then a WAVE
// writer over the output file (or the Opus stage, with --opus), and a copy
// in 8192-byte blocks. A recording
// of a rate that the program's negotiation does not walk (16000 or 48000 Hz)
// is first resampled to the nearest rate that the codec takes. The output is
// written beside its name and renamed over it on success, so a failure
// leaves whatever had that name as it was and nothing new. Exit status 0 on
// success, 1 when the conversion fails, 2 for a wrong command line.

#include "audio/MessageCleanup.h"
#include "audio/UDSObject.h"
#include "audio/UDSOpusStream.h"
#include "audio/WaveFileConversion.h"
#include "tools/ConvertOptions.h"
#include "tools/ConvertRoad.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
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
bool EncodeOpus(const std::string& input, const ConvertOptions& options, std::string& error) {
    TDSOpusVoiceSettings settings;
    settings.EncoderName = "Parlora " PARLORA_VERSION;
    return EncodeOpusFile(input, options.output, settings, error);
}

bool ConvertToTag(const std::string& input, const ConvertOptions& options, std::string& error) {
    const auto target = TargetFormat(options);
    const auto resample = ResampleStepFor(input, *target);
    std::vector<const TDSWaveFormat*> road;
    if (resample)
        road.push_back(resample.get());
    road.push_back(target.get());
    return ConvertWaveFile(input, options.output, road, error);
}

// A file of a unique name in the output's folder, removed with this object:
// the cleaned input, which the conversion then reads.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& beside) {
        std::string pattern = (std::filesystem::absolute(beside).parent_path() / ".parlora-convert-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        close(fd);
        path_ = pattern;
    }
    ~TemporaryFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool ConvertFrom(const std::string& input, const ConvertOptions& options, std::string& error) {
    return options.opus ? EncodeOpus(input, options, error) : ConvertToTag(input, options, error);
}

bool Convert(const ConvertOptions& options, std::string& error) {
    if (!options.cleans())
        return ConvertFrom(options.input, options, error);
    TemporaryFile cleaned(options.output);
    if (cleaned.path().empty()) {
        error = "cannot create a temporary file beside " + options.output;
        return false;
    }
    return CleanWaveFile(options.input, cleaned.path(), options.cleanup, error) &&
           ConvertFrom(cleaned.path(), options, error);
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
        converted = Convert(*options, error);
    } catch (const EDSError&) {
        error = "the conversion failed";
    }
    if (!converted) {
        std::fprintf(stderr, "parlora-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
