#include "audio/truespeech/TrueSpeechEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/truespeech/TrueSpeechSearch.h"

namespace truespeech {

namespace {

constexpr int kHalfSamples = 2 * kSubframeSamples;
constexpr int kMinPitch = kLtpLagOffset;
constexpr int kMaxCoarseLag = 127; // keeps every lag the frame can send at most 145

// Coarse lags to try for an open-loop pitch estimate: the one whose five
// reachable lags centre on it first, then one shifted down and one up.
std::vector<int> coarseLagCandidates(int pitch, int count)
{
    std::vector<int> lags;
    const int offsets[] = {20, 22, 18};
    for (int i = 0; i < std::min(count, 3); ++i) {
        int lag = std::clamp(pitch - offsets[i], 0, kMaxCoarseLag);
        if (std::find(lags.begin(), lags.end(), lag) == lags.end())
            lags.push_back(lag);
    }
    return lags;
}

// The result of coding one half frame along one path of the search.
struct HalfTrial {
    SynthesisState state;
    std::array<SubframeChoice, 2> subframe{};
    int coarseLag = 0;
    double error = std::numeric_limits<double>::infinity();
    std::array<int16_t, kHalfSamples> decoded{};
};

HalfTrial codeHalf(const SynthesisState& start, const FilterModel* models[2], int coarseLag, int ltpCandidates,
                   const double* input)
{
    HalfTrial trial;
    trial.state = start;
    trial.coarseLag = coarseLag;
    trial.error = 0.0;
    for (int i = 0; i < 2; ++i) {
        trial.error += codeSubframe(trial.state, *models[i], coarseLag, ltpCandidates, input + i * kSubframeSamples,
                                    trial.subframe[size_t(i)], trial.decoded.data() + i * kSubframeSamples);
    }
    return trial;
}

} // namespace

void Encoder::reset()
{
    state_ = SynthesisState{};
    pastInput_.fill(0.0);
    residual_.fill(0.0);
    decoded_.fill(0);
}

LinearPrediction Encoder::analyse(const double* frame, int available)
{
    // The window ends where the known signal ends (lookahead included) and
    // reaches back into the previous frame.
    constexpr int kWindow = kFrameSamples + kAnalysisHistory;
    std::array<double, kAnalysisHistory + kFrameSamples + kLookahead> signal{};
    std::copy(pastInput_.begin(), pastInput_.end(), signal.begin());
    std::copy(frame, frame + available, signal.begin() + kAnalysisHistory);
    const int end = kAnalysisHistory + available;
    return analyseWindow(signal.data() + end - kWindow, kWindow);
}

void Encoder::updateResidual(const double* frame, const LinearPrediction& lp)
{
    std::copy(residual_.end() - kResidualHistory, residual_.end(), residual_.begin());
    double* out = residual_.data() + kResidualHistory;
    for (int n = 0; n < kFrameSamples; ++n) {
        double acc = frame[n];
        for (int j = 0; j < kOrder; ++j) {
            int m = n - 1 - j;
            acc += lp.a[size_t(j)] * (m >= 0 ? frame[m] : pastInput_[size_t(kAnalysisHistory + m)]);
        }
        out[n] = acc;
    }
}

void Encoder::encodeFrame(const int16_t* samples, const int16_t* lookahead, int lookaheadCount, uint8_t* frame)
{
    lookaheadCount = std::clamp(lookahead ? lookaheadCount : 0, 0, kLookahead);
    std::array<double, kFrameSamples + kLookahead> input{};
    std::copy(samples, samples + kFrameSamples, input.begin());
    if (lookaheadCount > 0)
        std::copy(lookahead, lookahead + lookaheadCount, input.begin() + kFrameSamples);

    const LinearPrediction lp = analyse(input.data(), kFrameSamples + lookaheadCount);
    updateResidual(input.data(), lp);

    FrameParameters params;
    params.reflectionIndex = quantiseReflection(lp.reflection);

    // Filter models of both interpolation choices (subframes 2-3 do not
    // depend on it); without interpolation subframes 0 and 1 share the
    // previous frame's filter.
    std::array<FrameFilters, 2> filters;
    FilterModel previousModel, mixedModels[2], currentModel;
    const int firstFlag = options_.chooseInterpolation ? 0 : 1;
    for (int flag = firstFlag; flag < 2; ++flag)
        filters[size_t(flag)] = frameFilters(params.reflectionIndex, flag == 1, state_.previousPredictor);
    if (options_.chooseInterpolation)
        buildFilterModel(filters[0].subframe[0], filters[0].k1, previousModel);
    buildFilterModel(filters[1].subframe[0], filters[1].k1, mixedModels[0]);
    buildFilterModel(filters[1].subframe[1], filters[1].k1, mixedModels[1]);
    buildFilterModel(filters[1].subframe[2], filters[1].k1, currentModel);
    const FilterModel* firstHalfModels[2][2] = {{&previousModel, &previousModel}, {&mixedModels[0], &mixedModels[1]}};

    // Open-loop pitch of each half frame.
    std::array<int, 2> pitch{};
    const double* res = residual_.data() + kResidualHistory;
    for (int half = 0; half < 2; ++half) {
        pitch[size_t(half)] = openLoopPitch(res + half * kHalfSamples, kHalfSamples, kMinPitch, kLtpMaxLag);
        if (pitch[size_t(half)] == 0)
            pitch[size_t(half)] = kMinPitch + 20;
    }

    // First half: interpolation choice and coarse lag.
    HalfTrial best;
    int bestFlag = 1;
    for (int flag = firstFlag; flag < 2; ++flag) {
        const FilterModel* models[2] = {firstHalfModels[flag][0], firstHalfModels[flag][1]};
        for (int lag : coarseLagCandidates(pitch[0], options_.coarseLagCandidates)) {
            HalfTrial trial = codeHalf(state_, models, lag, options_.ltpCandidates, input.data());
            if (trial.error < best.error) {
                best = trial;
                bestFlag = flag;
            }
        }
    }
    params.interpolate = bestFlag == 1;
    params.coarseLag[0] = uint8_t(best.coarseLag);
    std::copy(best.decoded.begin(), best.decoded.end(), decoded_.begin());
    const SynthesisState afterFirstHalf = best.state;
    for (int q = 0; q < 2; ++q)
        setSubframe(params, q, best.subframe[size_t(q)]);

    // Second half: coarse lag.
    best = HalfTrial{};
    const FilterModel* models[2] = {&currentModel, &currentModel};
    for (int lag : coarseLagCandidates(pitch[1], options_.coarseLagCandidates)) {
        HalfTrial trial = codeHalf(afterFirstHalf, models, lag, options_.ltpCandidates, input.data() + kHalfSamples);
        if (trial.error < best.error)
            best = trial;
    }
    params.coarseLag[1] = uint8_t(best.coarseLag);
    std::copy(best.decoded.begin(), best.decoded.end(), decoded_.begin() + kHalfSamples);
    for (int q = 2; q < 4; ++q)
        setSubframe(params, q, best.subframe[size_t(q - 2)]);

    state_ = best.state;
    state_.previousPredictor = filters[1].predictor;
    std::copy(input.begin() + kFrameSamples - kAnalysisHistory, input.begin() + kFrameSamples, pastInput_.begin());
    packFrame(params, frame);
}

std::vector<uint8_t> encodeTake(const int16_t* samples, size_t count, const EncoderOptions& options)
{
    const size_t frames = (count + kFrameSamples - 1) / kFrameSamples;
    std::vector<int16_t> padded(frames * kFrameSamples, 0);
    std::copy(samples, samples + count, padded.begin());
    std::vector<uint8_t> out(frames * kFrameBytes);
    Encoder encoder(options);
    for (size_t i = 0; i < frames; ++i) {
        const size_t next = (i + 1) * kFrameSamples;
        const int lookahead = next < count ? int(std::min<size_t>(count - next, Encoder::kLookahead)) : 0;
        encoder.encodeFrame(padded.data() + i * kFrameSamples, lookahead > 0 ? samples + next : nullptr, lookahead,
                            out.data() + i * kFrameBytes);
    }
    return out;
}

} // namespace truespeech
