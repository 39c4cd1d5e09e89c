/*
 * Turns the tool's argument list into a ConvertOptions and supplies its usage text. Each argument
 * beginning with "--" is an option and every other argument is a file. The flags --opus, --trim
 * and --level stand alone, while every other option takes the following argument as its value.
 * After the loop, the file count and the --opus/--tag combinations are checked. Any problem leaves
 * `error` set and returns nothing.
 */
#include "tools/ConvertOptions.h"

#include <charconv>
#include <limits>

namespace {

// A whole decimal number in [1, max], nothing else.
template <typename T>
std::optional<T> ParseNumber(const std::string& text, uint64_t max) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars into uint64_t rejects a sign, leading spaces and anything beyond uint64_t; ptr !=
    // end rejects trailing text, so "8000x" fails.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Zero fails here. For --tag, "70000" fails against a max of 65535.
    if (ec != std::errc() || ptr != end || value == 0 || value > max)
        return std::nullopt;
    // Callers pass a max that fits T, so the value survives the cast.
    return static_cast<T>(value);
}

} // namespace

const char* ConvertUsage() {
    return "usage: parlora-convert IN.wav OUT.wav --tag 1|34|49 [--rate R] [--channels C] [--bits B] [CLEAN-UP]\n"
           "       parlora-convert IN.wav OUT.opus --opus [CLEAN-UP]\n"
           "  Converts a WAVE file into the format with that tag (1 PCM, 34 TrueSpeech, 49 GSM 6.10);\n"
           "  --rate, --channels and --bits fix those fields of the target, the codec chooses the rest.\n"
           "  --opus makes the program's Opus voice file instead: mono, about 11 kbit/s.\n"
           "  CLEAN-UP, done before the conversion as the program does it for a message:\n"
           "  --trim       cuts the silence before and after the speech (150 ms kept)\n"
           "  --level      brings the speech to -19 LUFS (raised by at most 30 dB, peaks below -1 dBTP)\n"
           "  --denoise N  reduces steady background noise, N = 1 (light), 2 (medium) or 3 (strong)\n";
}

std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error) {
    ConvertOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This is a prefix test, so "-h" or "-" counts as a file name.
        const bool isOption = arg.rfind("--", 0) == 0;
        if (!isOption) {
            files.push_back(arg);
            continue;
        }
        if (arg == "--opus" || arg == "--trim" || arg == "--level") {
            (arg == "--opus" ? options.opus : arg == "--trim" ? options.cleanup.trim : options.cleanup.level) = true;
            continue;
        }
        // A value option given as the last argument, such as a trailing "--rate", has nothing to
        // read.
        if (i + 1 >= args.size()) {
            error = "missing value for " + arg;
            return std::nullopt;
        }
        // The ++i consumes the value, so it is not seen again as a file. A value such as "--trim"
        // is taken as the value here.
        const std::string& value = args[++i];
        bool ok = true;
        if (arg == "--tag") {
            const auto tag = ParseNumber<uint16_t>(value, std::numeric_limits<uint16_t>::max());
            // Any other number that fits 16 bits is refused, for example "--tag 2".
            ok = tag && (*tag == 1 || *tag == 34 || *tag == 49);
            if (ok)
                options.tag = *tag;
        } else if (arg == "--rate") {
            // Repeating an option overwrites the earlier value, and a failed parse resets it to
            // empty.
            options.rate = ParseNumber<uint32_t>(value, 1000000);
            ok = options.rate.has_value();
        } else if (arg == "--channels") {
            options.channels = ParseNumber<uint16_t>(value, 2);
            ok = options.channels.has_value();
        } else if (arg == "--bits") {
            options.bits = ParseNumber<uint16_t>(value, 32);
            ok = options.bits.has_value();
        } else if (arg == "--denoise") {
            const auto strength = ParseNumber<int>(value, CleanupOptions::MaxDenoise);
            ok = strength.has_value();
            // When parsing fails, denoise becomes 0 (off), and the !ok check below reports the
            // value.
            options.cleanup.denoise = strength.value_or(0);
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return std::nullopt;
        }
    }
    // Exactly two files are accepted; the first is the input and the second is the output.
    if (files.size() != 2) {
        error = "expected an input and an output file";
        return std::nullopt;
    }
    // The Opus voice file has one form: nothing of it is chosen.
    if (options.opus && (options.tag != 0 || options.rate || options.channels || options.bits)) {
        error = "--opus takes no --tag, --rate, --channels or --bits";
        return std::nullopt;
    }
    // A tag of 0 means none was given, because ParseNumber never yields 0.
    if (options.tag == 0 && !options.opus) {
        error = "--tag or --opus is required";
        return std::nullopt;
    }
    options.input = files[0];
    options.output = files[1];
    return options;
}
