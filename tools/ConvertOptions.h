#pragma once
// The command line of parlora-convert:
//   parlora-convert IN.wav OUT.wav --tag 1|34|49 [--rate R] [--channels C] [--bits B]
//   parlora-convert IN.wav OUT.opus --opus
// either with [--trim] [--level] [--denoise N], the program's message clean-up.

#include "audio/MessageCleanup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ConvertOptions {
    std::string input;
    std::string output;
    uint16_t tag = 0;
    // An Ogg Opus voice file as the program makes it, instead of a WAVE file.
    bool opus = false;
    std::optional<uint32_t> rate;
    std::optional<uint16_t> channels;
    std::optional<uint16_t> bits;
    // The clean-up before the conversion; all of it off unless asked for.
    CleanupOptions cleanup{false, false, 0};
    bool cleans() const { return cleanup.trim || cleanup.level || cleanup.denoise > 0; }
};

// The options, or nothing with `error` set to what is wrong.
std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error);

const char* ConvertUsage();
