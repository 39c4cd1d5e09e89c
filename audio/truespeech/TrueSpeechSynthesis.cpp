#include "audio/truespeech/TrueSpeechSynthesis.h"

#include <algorithm>

#include "audio/truespeech/TrueSpeechFrame.h"

namespace truespeech {

namespace {

constexpr int kSaturation = 32766;

int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int16_t saturate(int32_t v) { return int16_t(std::clamp(v, -kSaturation, kSaturation)); }

// Rounded Q15 product of a Q12 or Q15 value and a Q15 weight, kept to 16 bits.
int16_t scaleQ15(int32_t value, int32_t weight) { return wrap16((value * weight) >> 15); }

int16_t mixQ15(int32_t a, int32_t weightA, int32_t b, int32_t weightB)
{
    return wrap16((a * weightA + b * weightB + 16384) >> 15);
}

} // namespace

Coefficients predictorFromReflection(const std::array<int16_t, kOrder>& k)
{
    Coefficients p{};
    for (int i = 0; i < kOrder; ++i) {
        Coefficients previous = p;
        for (int j = 0; j < i; ++j)
            p[j] = wrap16(int32_t(previous[j]) + ((int32_t(previous[i - 1 - j]) * k[i] + 16384) >> 15));
        p[i] = int16_t((8 - int32_t(k[i])) >> 3);
    }
    for (int j = 0; j < kOrder; ++j)
        p[j] = scaleQ15(p[j], kBandwidthExpansion[j]);
    return p;
}

FrameFilters frameFilters(const std::array<uint8_t, kOrder>& reflectionIndex, bool interpolate,
                          const Coefficients& previousPredictor)
{
    std::array<int16_t, kOrder> k{};
    for (int i = 0; i < kOrder; ++i)
        k[i] = kReflectionCodebooks[i][reflectionIndex[i]];
    FrameFilters filters;
    filters.k1 = k[0];
    filters.predictor = predictorFromReflection(k);
    const Coefficients& p = filters.predictor;
    if (interpolate) {
        // Subframe 0 lies nearer the new filter than subframe 1.
        for (int j = 0; j < kOrder; ++j) {
            filters.subframe[0][j] = mixQ15(p[j], 21846, previousPredictor[j], 10923);
            filters.subframe[1][j] = mixQ15(p[j], 10923, previousPredictor[j], 21846);
        }
    } else {
        filters.subframe[0] = previousPredictor;
        filters.subframe[1] = previousPredictor;
    }
    filters.subframe[2] = p;
    filters.subframe[3] = p;
    return filters;
}

void ltpPrediction(const std::array<int32_t, kLtpMemory>& memory, int coarseLag, int code,
                   int16_t prediction[kSubframeSamples])
{
    if (code == kLtpNoPrediction) {
        std::fill(prediction, prediction + kSubframeSamples, int16_t(0));
        return;
    }
    const int lag = std::min(coarseLag + kLtpLagOffset + code / kLtpTapPairs, kLtpMaxLag);
    const int32_t tapFar = kLtpTaps[code % kLtpTapPairs][0];
    const int32_t tapNear = kLtpTaps[code % kLtpTapPairs][1];
    // The memory as 16-bit values followed by the prediction being built:
    // a lag shorter than the subframe reads the prediction itself.
    int16_t past[kLtpMemory + kSubframeSamples];
    for (int i = 0; i < kLtpMemory; ++i)
        past[i] = wrap16(memory[i]);
    for (int n = 0; n < kSubframeSamples; ++n) {
        int32_t s = (past[kLtpMemory - 1 - lag + n] * tapFar + past[kLtpMemory - lag + n] * tapNear + 8192) >> 14;
        prediction[n] = wrap16(s);
        past[kLtpMemory + n] = prediction[n];
    }
}

void placePulses(uint16_t levels, uint32_t positions, int scale, int16_t pulses[kSubframeSamples])
{
    std::fill(pulses, pulses + kSubframeSamples, int16_t(0));
    int16_t amplitude[kPulsesPerSubframe];
    for (int m = 0; m < kPulsesPerSubframe; ++m)
        amplitude[m] = kPulseLevels[scale][(levels >> (12 - 2 * m)) & 3];
    // Amplitudes are handed out in order across both halves, so a first
    // half that places fewer pulses (an out-of-range rank) shifts them.
    int next = 0;
    int placed[4];
    int count = placePositions(positions >> 15, 3, placed);
    for (int i = 0; i < count; ++i)
        pulses[placed[i]] = amplitude[next++];
    count = placePositions(positions & 32767, 4, placed);
    for (int i = 0; i < count; ++i)
        pulses[kHalfPositions + placed[i]] = amplitude[next++];
}

void excite(std::array<int32_t, kLtpMemory>& memory, const int16_t prediction[kSubframeSamples],
            const int16_t pulses[kSubframeSamples], int16_t excitation[kSubframeSamples])
{
    std::copy(memory.begin() + kSubframeSamples, memory.end(), memory.begin());
    int32_t* fresh = memory.data() + kLtpMemory - kSubframeSamples;
    for (int n = 0; n < kSubframeSamples; ++n) {
        int32_t sum = int32_t(pulses[n]) + prediction[n];
        excitation[n] = wrap16(sum);
        fresh[n] = sum - (prediction[n] >> 3);
    }
}

void synthesise(std::array<int16_t, kOrder>& history, const Coefficients& filter,
                const int16_t excitation[kSubframeSamples], int16_t output[kSubframeSamples])
{
    for (int n = 0; n < kSubframeSamples; ++n) {
        int64_t acc = 0;
        for (int j = 0; j < kOrder; ++j)
            acc += int64_t(history[j]) * filter[j];
        int32_t rounded = wrap32(int64_t(wrap32(acc)) + 2048) >> 12;
        output[n] = saturate(excitation[n] + rounded);
        std::copy_backward(history.begin(), history.end() - 1, history.end());
        history[0] = output[n];
    }
}

void postFilter(SynthesisState& state, const Coefficients& filter, int16_t k1,
                const int16_t input[kSubframeSamples], int16_t output[kSubframeSamples])
{
    Coefficients zeros{};
    Coefficients poles{};
    for (int j = 0; j < kOrder; ++j) {
        zeros[j] = scaleQ15(filter[j], kPostFilterZeroGamma[j]);
        poles[j] = scaleQ15(filter[j], kPostFilterPoleGamma[j]);
    }
    auto& zeroHistory = state.postZeroHistory;
    auto& poleHistory = state.postPoleHistory;
    int16_t afterZeros[kSubframeSamples];
    for (int n = 0; n < kSubframeSamples; ++n) {
        int64_t acc = 0;
        for (int j = 0; j < kOrder; ++j)
            acc += int64_t(zeroHistory[j]) * zeros[j];
        std::copy_backward(zeroHistory.begin(), zeroHistory.end() - 1, zeroHistory.end());
        zeroHistory[0] = input[n];
        // No rounding constant here, and the floor is of the negated sum.
        afterZeros[n] = wrap16(int32_t(input[n]) + (wrap32(-int64_t(wrap32(acc))) >> 12));
    }
    const int32_t tilt = int32_t(k1) - (int32_t(k1) >> 2);
    for (int n = 0; n < kSubframeSamples; ++n) {
        int64_t acc = int64_t(afterZeros[n]) * 4096;
        for (int j = 0; j < kOrder; ++j)
            acc += int64_t(poleHistory[j]) * poles[j];
        int32_t acc32 = wrap32(acc);
        std::copy_backward(poleHistory.begin(), poleHistory.end() - 1, poleHistory.end());
        poleHistory[0] = saturate(wrap32(int64_t(acc32) + 2048) >> 12);
        int32_t tilted = wrap32(int64_t(acc32) + ((int32_t(poleHistory[1]) * tilt) >> 4));
        int32_t scaled = wrap32(int64_t(tilted) - (tilted >> 3));
        output[n] = saturate(wrap32(int64_t(scaled) + 2048) >> 12);
    }
}

} // namespace truespeech
