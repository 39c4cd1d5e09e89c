#pragma once
// The parameters of one TrueSpeech frame (240 samples in 32 bytes) and their
// packing. The 32 bytes are eight little-endian 32-bit words; each word holds
// its fields from the most significant bit down, none crossing a word.

#include <array>
#include <cstdint>

#include "audio/truespeech/TrueSpeechTables.h"

namespace truespeech {

struct FrameParameters {
    std::array<uint8_t, kOrder> reflectionIndex{};     // idx1..idx8
    bool interpolate = false;                          // mix old and new filters in subframes 0 and 1
    std::array<uint8_t, 2> coarseLag{};                // first and second half of the frame
    std::array<uint8_t, kSubframes> ltpCode{};         // 7 bits; 127 = no prediction
    std::array<uint16_t, kSubframes> pulseLevels{};    // 7 two-bit level codes, first pulse highest
    std::array<uint32_t, kSubframes> pulsePositions{}; // 12-bit rank << 15 | 15-bit rank
    std::array<uint8_t, kSubframes> pulseScale{};      // row of kPulseLevels

    bool operator==(const FrameParameters&) const = default;
};

FrameParameters unpackFrame(const uint8_t* bytes);
void packFrame(const FrameParameters& frame, uint8_t* bytes);

// Rank of a set of pulse positions inside one half subframe (0..29, strictly
// increasing), as the frame stores it: 3 positions in the first half, 4 in
// the second.
uint32_t rankPositions(const int* sortedPositions, int count);

// The positions that a rank places, in increasing order; returns how many
// (fewer than asked for when the rank is out of range).
int placePositions(uint32_t rank, int count, int* positions);

} // namespace truespeech
