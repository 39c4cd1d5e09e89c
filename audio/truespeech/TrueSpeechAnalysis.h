#pragma once
// Signal analysis of the TrueSpeech encoder: the linear prediction of a
// frame and its quantisation to the format's reflection codebooks, and the
// open-loop pitch estimate. Plain floating point: nothing here needs to
// match a decoder, since the chosen indices are decoded exactly afterwards.

#include <array>
#include <cstdint>

#include "audio/truespeech/TrueSpeechTables.h"

namespace truespeech {

// A(z) = 1 + sum a_j z^-j and its reflection coefficients, in the same sign
// convention as the decoder's codebooks.
struct LinearPrediction {
    std::array<double, kOrder> a{};
    std::array<double, kOrder> reflection{};
};

// Hamming window, 160 Hz lag window, white-noise correction, Levinson-Durbin.
// A silent window gives a flat filter.
LinearPrediction analyseWindow(const double* samples, int count);

// The codebook indices nearest to the reflection coefficients, moved
// toward zero where the decoder's 16-bit step-up would overflow.
std::array<uint8_t, kOrder> quantiseReflection(const std::array<double, kOrder>& reflection);

// The lags in minLag..maxLag at the highest local maxima of the normalised
// correlation of `residual[0..count)` with its past (residual must reach
// maxLag back), best first (the lower lag first among equal ones): the
// first is the open-loop pitch, the others the multiples and fractions of
// it that an open-loop estimate confuses with it. `peaks` of them at most
// (up to kMax); none where no lag correlates positively, nor for a count
// beyond half a frame or a maxLag beyond kLtpMaxLag.
struct PitchPeaks {
    static constexpr int kMax = 8;
    std::array<int, kMax> lag{};
    std::array<double, kMax> score{}; // the normalised correlation at each lag
    int count = 0;
};
PitchPeaks openLoopPitchPeaks(const double* residual, int count, int minLag, int maxLag, int peaks);

} // namespace truespeech
