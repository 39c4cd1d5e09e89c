#include "audio/truespeech/TrueSpeechSynthesis.h"

#include <algorithm>

#include "audio/truespeech/TrueSpeechFrame.h"

namespace truespeech {

namespace {

constexpr int kSaturation = 32766;

int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
int16_t saturate(int32_t v) { return int16_t(std::clamp(v, -kSaturation, kSaturation)); }

// Rounded Q15 product of a Q12 or Q15 value and a Q15 weight, kept to 16 bits.
int16_t scaleQ15(int32_t value, int32_t weight) { return wrap16((value * weight) >> 15); }

// a + b with 32-bit wrap-around.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The coefficients last first, in the order of a history kept oldest first.
Coefficients reversed(const Coefficients& coefficient) {
    Coefficients r;
    std::reverse_copy(coefficient.begin(), coefficient.end(), r.begin());
    return r;
}

// Sum over i of past[i] * reversedCoefficient[i] (past oldest first, so
// that the newest sample meets the first coefficient) with 32-bit
// wrap-around; each product fits, only the sum wraps. Both run forward,
// which the compiler turns into a few multiply-add instructions.
int32_t dotQ12(const int16_t* past, const Coefficients& reversedCoefficient) {
    uint32_t acc = 0;
    for (int i = 0; i < kOrder; ++i)
        acc += uint32_t(int32_t(past[i]) * reversedCoefficient[size_t(i)]);
    return int32_t(acc);
}

int16_t mixQ15(int32_t a, int32_t weightA, int32_t b, int32_t weightB) {
    return wrap16((a * weightA + b * weightB + 16384) >> 15);
}

} // namespace

Coefficients predictorFromReflection(const std::array<int16_t, kOrder>& k) {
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
                          const Coefficients& previousPredictor) {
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
                   int16_t prediction[kSubframeSamples]) {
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

void placePulses(uint16_t levels, uint32_t positions, int scale, int16_t pulses[kSubframeSamples]) {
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
            const int16_t pulses[kSubframeSamples], int16_t excitation[kSubframeSamples]) {
    std::copy(memory.begin() + kSubframeSamples, memory.end(), memory.begin());
    int32_t* fresh = memory.data() + kLtpMemory - kSubframeSamples;
    for (int n = 0; n < kSubframeSamples; ++n) {
        int32_t sum = int32_t(pulses[n]) + prediction[n];
        excitation[n] = wrap16(sum);
        fresh[n] = sum - (prediction[n] >> 3);
    }
}

void synthesise(std::array<int16_t, kOrder>& history, const Coefficients& filter,
                const int16_t excitation[kSubframeSamples], int16_t output[kSubframeSamples]) {
    // The history oldest first, then the outputs as they come: every sum
    // reads a contiguous window instead of the history being shifted.
    int16_t past[kOrder + kSubframeSamples];
    std::reverse_copy(history.begin(), history.end(), past);
    const Coefficients backward = reversed(filter);
    for (int n = 0; n < kSubframeSamples; ++n) {
        output[n] = saturate(excitation[n] + (wrapAdd(dotQ12(past + n, backward), 2048) >> 12));
        past[kOrder + n] = output[n];
    }
    std::reverse_copy(past + kSubframeSamples, past + kSubframeSamples + kOrder, history.begin());
}

void postFilter(SynthesisState& state, const Coefficients& filter, int16_t k1, const int16_t input[kSubframeSamples],
                int16_t output[kSubframeSamples]) {
    Coefficients zeros{};
    Coefficients poles{};
    for (int j = 0; j < kOrder; ++j) {
        zeros[kOrder - 1 - j] = scaleQ15(filter[j], kPostFilterZeroGamma[j]); // reversed, for dotQ12
        poles[kOrder - 1 - j] = scaleQ15(filter[j], kPostFilterPoleGamma[j]);
    }
    // Both histories oldest first, followed by the samples as they come (as
    // in synthesise).
    int16_t zeroPast[kOrder + kSubframeSamples];
    int16_t polePast[kOrder + kSubframeSamples];
    std::reverse_copy(state.postZeroHistory.begin(), state.postZeroHistory.end(), zeroPast);
    std::reverse_copy(state.postPoleHistory.begin(), state.postPoleHistory.end(), polePast);
    std::copy(input, input + kSubframeSamples, zeroPast + kOrder);
    int16_t afterZeros[kSubframeSamples];
    for (int n = 0; n < kSubframeSamples; ++n) {
        // No rounding constant here, and the floor is of the negated sum.
        const int32_t negated = int32_t(0u - uint32_t(dotQ12(zeroPast + n, zeros)));
        afterZeros[n] = wrap16(int32_t(input[n]) + (negated >> 12));
    }
    const int32_t tilt = int32_t(k1) - (int32_t(k1) >> 2);
    for (int n = 0; n < kSubframeSamples; ++n) {
        const int32_t acc32 = wrapAdd(dotQ12(polePast + n, poles), int32_t(afterZeros[n]) * 4096);
        const int16_t newest = saturate(wrapAdd(acc32, 2048) >> 12);
        polePast[kOrder + n] = newest;
        // The tilt reads the pole history after the shift: [1] is the
        // output before this one.
        const int32_t tilted = wrapAdd(acc32, (int32_t(polePast[kOrder + n - 1]) * tilt) >> 4);
        const int32_t scaled = int32_t(uint32_t(tilted) - uint32_t(tilted >> 3));
        output[n] = saturate(wrapAdd(scaled, 2048) >> 12);
    }
    std::reverse_copy(zeroPast + kSubframeSamples, zeroPast + kSubframeSamples + kOrder, state.postZeroHistory.begin());
    std::reverse_copy(polePast + kSubframeSamples, polePast + kSubframeSamples + kOrder, state.postPoleHistory.begin());
}

} // namespace truespeech
