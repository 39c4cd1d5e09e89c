#pragma once
// The command line of parlora-convert:
//   parlora-convert IN.wav OUT.wav --tag 1|34|49 [--rate R] [--channels C] [--bits B]
//   parlora-convert IN.wav OUT.opus --opus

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
};

// The options, or nothing with `error` set to what is wrong.
std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error);

const char* ConvertUsage();
