#pragma once
// The decoding steps of TrueSpeech in exact integer arithmetic. The decoder
// runs them on every frame; the encoder runs the very same steps on the
// parameters it has chosen, so that its copy of the decoder state never
// drifts from what any decoder computes.
//
// Arithmetic is 32-bit with wrap-around, shifts of negative values round
// toward minus infinity, and values stored into 16-bit slots wrap: all of it
// is part of the format, not something to tidy up.

#include <array>
#include <cstdint>

#include "audio/truespeech/TrueSpeechTables.h"

namespace truespeech {

using Coefficients = std::array<int16_t, kOrder>; // Q12 predictor coefficients, j = 1..8

// Everything a decoder keeps from one frame to the next; all zero at the
// start of a stream.
struct SynthesisState {
    std::array<int32_t, kLtpMemory> ltpMemory{}; // oldest first; last = sample before the subframe
    Coefficients previousPredictor{};
    std::array<int16_t, kOrder> synthesisHistory{}; // [0] = newest synthesis output
    std::array<int16_t, kOrder> postZeroHistory{};  // inputs of the post-filter's FIR part
    std::array<int16_t, kOrder> postPoleHistory{};  // outputs of its all-pole part
};

// The filters of one frame, derived from its reflection indices.
struct FrameFilters {
    Coefficients predictor{};                        // bandwidth-expanded, used by subframes 2, 3 and the next frame
    std::array<Coefficients, kSubframes> subframe{}; // filter of each subframe
    int16_t k1 = 0;                                  // first reflection coefficient (post-filter tilt)
};

// Step-up from reflection coefficients (Q15) to predictor coefficients (Q12),
// followed by the bandwidth expansion.
Coefficients predictorFromReflection(const std::array<int16_t, kOrder>& reflection);

FrameFilters frameFilters(const std::array<uint8_t, kOrder>& reflectionIndex, bool interpolate,
                          const Coefficients& previousPredictor);

// Long-term prediction of one subframe from the memory: the rounded two-tap
// prediction, extended from its own values when the lag is shorter than a
// subframe. code 127 gives silence.
void ltpPrediction(const std::array<int32_t, kLtpMemory>& memory, int coarseLag, int code,
                   int16_t prediction[kSubframeSamples]);

// The seven pulses of a subframe (zero elsewhere).
void placePulses(uint16_t levels, uint32_t positions, int scale, int16_t pulses[kSubframeSamples]);

// Adds pulses and prediction into the excitation and shifts the new values
// into the predictor memory (the prediction enters it at 7/8 weight).
void excite(std::array<int32_t, kLtpMemory>& memory, const int16_t prediction[kSubframeSamples],
            const int16_t pulses[kSubframeSamples], int16_t excitation[kSubframeSamples]);

// The all-pole synthesis filter, saturating at +-32766.
void synthesise(std::array<int16_t, kOrder>& history, const Coefficients& filter,
                const int16_t excitation[kSubframeSamples], int16_t output[kSubframeSamples]);

// The adaptive post-filter: zeros at 0.55, poles at 0.75, a first-order tilt
// from k1 and a gain of 7/8.
void postFilter(SynthesisState& state, const Coefficients& filter, int16_t k1, const int16_t input[kSubframeSamples],
                int16_t output[kSubframeSamples]);

} // namespace truespeech
