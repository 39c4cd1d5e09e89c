#pragma once
// The per-subframe analysis-by-synthesis search of the TrueSpeech encoder.
//
// The decoded output of a subframe is, up to rounding, the output of the
// decoder's filters with zero input (from their current state) plus the
// excitation filtered by the impulse response of synthesis and post-filter
// together. The search works on that model in floating point; the chosen
// parameters are then run through the decoder's exact integer steps.

#include <array>
#include <cstdint>

#include "audio/truespeech/TrueSpeechFrame.h"
#include "audio/truespeech/TrueSpeechSynthesis.h"

namespace truespeech {

// Precision of the search (the decoder steps that follow it are exact).
using Real = float;

// One subframe filter (synthesis followed by post-filter) as the search sees
// it. Large and rebuilt for every subframe filter, so it is left
// uninitialised until buildFilterModel fills every member.
struct FilterModel {
    Coefficients filter;
    int16_t k1;
    std::array<Real, kSubframeSamples> response; // impulse response from rest
    // The response last sample first, then zeros: a sum over every place
    // reads zeros where the response has not reached.
    std::array<Real, 2 * kSubframeSamples> reversedResponse;
    // correlation[i][j] = sum over n of response(n - i) * response(n - j)
    std::array<std::array<Real, kSubframeSamples>, kSubframeSamples> correlation;
    std::array<Real, kSubframeSamples> diagonal;
    std::array<Real, kSubframeSamples> inverseDiagonal;
};

void buildFilterModel(const Coefficients& filter, int16_t k1, FilterModel& model);

struct SubframeChoice {
    int ltpCode = kLtpNoPrediction;
    uint16_t pulseLevels = 0;
    uint32_t pulsePositions = 0;
    int pulseScale = 0;
};

// The loudest sample a decoded subframe may hold when the loudest input
// sample of the subframe and of the one before it (a sound rings on into
// the next subframe) is inputPeak. Louder output has run away: an unstable
// filter (mixing two stable filters' coefficients can give one) or the
// decoder's saturation and 16-bit wrap-around, none of which the search's
// linear model follows.
int runawayLimit(int inputPeak);

// True when a decoded subframe holds a sample beyond its runaway limit.
bool runsAway(const int16_t* decoded, int peakLimit);

// How many LTP codes a subframe's search carries on.
struct SearchDepth {
    int ltpCandidates = 3; // best LTP codes whose pulses are placed (greedily, which ranks them)
    int pulseSearches = 1; // best of those whose pulses are quantised and refined
};

// Searches one subframe's parameters for `input` (kSubframeSamples samples)
// to the depth asked; runs
// the decoder's steps on the choice (advancing `state`), writes the decoded
// samples and returns their squared error against the input. The choice is
// the best one whose decoded output stays within peakLimit; when none does,
// the one the search ranked best.
double codeSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, const SearchDepth& depth,
                    const double* input, int peakLimit, SubframeChoice& choice, int16_t* decoded);

// The coarse lags a half frame can send (each reaches six lags).
constexpr int kCoarseLags = 128;
using CoarseLagScores = std::array<float, kCoarseLags>;

// Every coarse lag scored for a half frame (two subframes of `input`, with
// the filter models of each): the error that the best LTP code of the lag
// leaves by prediction alone, summed over the two subframes. The first is
// predicted from the decoder's state; the second from the state that an
// ideal first subframe (output equal to the input) would leave, since the
// real one is not coded yet. Lower is better. It costs about half as much
// as coding the half at one lag, and ranks the lags better than the
// open-loop pitch of the input does: coding at the best-scored lag instead
// of the open-loop one gains 0.2 dB on the speech set.
CoarseLagScores scoreCoarseLags(const SynthesisState& state, const FilterModel& first, const FilterModel& second,
                                const double* input);

// The same scores for `count` coarse lags only (each once); every other
// lag scores infinity.
CoarseLagScores scoreCoarseLagsAt(const SynthesisState& state, const FilterModel& first, const FilterModel& second,
                                  const double* input, const int* coarseLags, int count);

void setSubframe(FrameParameters& frame, int q, const SubframeChoice& choice);

// The steps of the decoder for one subframe with these parameters.
void runSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, const SubframeChoice& choice,
                 int16_t* decoded);

} // namespace truespeech
