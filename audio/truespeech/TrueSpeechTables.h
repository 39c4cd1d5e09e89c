#pragma once
// Constant tables of the TrueSpeech bitstream (format tag 34). They are format
// data: decoder and encoder must use exactly these values to stay in step with
// every other decoder of the format.

#include <array>
#include <cstdint>

namespace truespeech {

constexpr int kFrameBytes = 32;
constexpr int kFrameSamples = 240;
constexpr int kSubframes = 4;
constexpr int kSubframeSamples = 60;
constexpr int kOrder = 8;
constexpr int kPulsesPerSubframe = 7;
constexpr int kHalfPositions = 30; // pulse positions per half subframe
constexpr int kLtpMemory = 146;    // long-term predictor memory length
constexpr int kLtpLagOffset = 18;  // lag = coarse lag + 18 + fine step
constexpr int kLtpMaxLag = 145;
constexpr int kLtpTapPairs = 25;
constexpr int kLtpNoPrediction = 127; // LTP code meaning "no prediction"
constexpr int kPulseScaleRows = 16;
constexpr int kFirstHalfRanks = 4060;   // C(30,3): valid ranks of 3 positions
constexpr int kSecondHalfRanks = 27405; // C(30,4): valid ranks of 4 positions

// Reflection coefficient codebooks k1..k8 (Q15), each sorted ascending.
extern const std::array<const int16_t*, kOrder> kReflectionCodebooks;
extern const std::array<int, kOrder> kReflectionCodebookSizes;
extern const std::array<int, kOrder> kReflectionIndexBits;

// 0.994^j (Q15): bandwidth expansion of the predictor coefficients.
extern const int16_t kBandwidthExpansion[kOrder];
// Long-term predictor tap pairs (Q14): [pair][0] weights the sample lag+1
// back, [pair][1] the sample lag back.
extern const int16_t kLtpTaps[kLtpTapPairs][2];
// Pulse amplitude rows (+g, +3g, -g, -3g).
extern const int16_t kPulseLevels[kPulseScaleRows][4];
// Combinatorial numbers C(29-c, 3-row) used to rank pulse positions.
extern const int16_t kPositionCombinations[4][kHalfPositions];
// 0.55^j and 0.75^j (Q15): post-filter zeros and poles.
extern const int16_t kPostFilterZeroGamma[kOrder];
extern const int16_t kPostFilterPoleGamma[kOrder];

} // namespace truespeech
