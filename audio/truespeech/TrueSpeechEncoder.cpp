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

SearchDepth depthOf(const EncoderOptions& options) { return {options.ltpCandidates, options.pulseSearches}; }

// The coarse lag whose reachable lags centre on an open-loop pitch
// estimate.
int openLoopCoarseLag(int pitch) { return std::clamp(pitch - 20, 0, kMaxCoarseLag); }

// The `count` best-scored coarse lags, best first (the lower lag first
// among equal scores).
std::vector<int> bestCoarseLags(const CoarseLagScores& score, int count) {
    std::vector<int> lags(kCoarseLags);
    for (int lag = 0; lag < kCoarseLags; ++lag)
        lags[size_t(lag)] = lag;
    const size_t kept = size_t(std::clamp(count, 1, kCoarseLags));
    std::partial_sort(lags.begin(), lags.begin() + long(kept), lags.end(), [&score](int a, int b) {
        return score[size_t(a)] < score[size_t(b)] || (score[size_t(a)] == score[size_t(b)] && a < b);
    });
    lags.resize(kept);
    return lags;
}

// What one half frame is coded against: its input, the filter model of
// each of its subframes and the loudest each may decode to before it
// counts as running away.
struct HalfInput {
    const double* samples = nullptr;
    std::array<const FilterModel*, 2> models{};
    std::array<int, 2> peakLimits{};
};

// The result of coding one half frame along one path of the search.
struct HalfTrial {
    SynthesisState state;
    std::array<SubframeChoice, 2> subframe{};
    int coarseLag = 0;
    double error = std::numeric_limits<double>::infinity();
    bool holds = false; // no subframe ran away
    std::array<int16_t, kHalfSamples> decoded{};
};

// A half frame whose decoded output holds beats one that runs away, however
// near the latter came to the input elsewhere.
bool isBetter(const HalfTrial& trial, const HalfTrial& best) {
    if (trial.holds != best.holds)
        return trial.holds;
    return trial.error < best.error;
}

HalfTrial codeHalf(const SynthesisState& start, const HalfInput& half, int coarseLag, const SearchDepth& depth) {
    HalfTrial trial;
    trial.state = start;
    trial.coarseLag = coarseLag;
    trial.error = 0.0;
    trial.holds = true;
    for (size_t i = 0; i < 2; ++i) {
        int16_t* decoded = trial.decoded.data() + i * kSubframeSamples;
        trial.error += codeSubframe(trial.state, *half.models[i], coarseLag, depth, half.samples + i * kSubframeSamples,
                                    half.peakLimits[i], trial.subframe[i], decoded);
        trial.holds = trial.holds && !runsAway(decoded, half.peakLimits[i]);
    }
    return trial;
}

// Where the coarse lags of a half frame come from.
struct LagPlan {
    int openLoop = 0; // the open-loop pitch's coarse lag
    int previous = 0; // the coarse lag the half frame before was coded at
    int count = 1;    // coarse lags coded
    PitchPeaks peaks; // open-loop pitch peaks whose coarse lags are scored in closed loop (none: not scored)
};

// With one coarse lag and pitch peaks, the best-scored in closed loop of
// the peaks' coarse lags, the open-loop one and the one coded before. The
// lags an open-loop estimate misses are mostly multiples and fractions of
// the pitch, which the peaks hold: scoring these few everywhere gains as
// much as scoring all 128 lags where the pitch moved (12.53 dB on the
// speech set, against 12.35 without scoring; 12.50 with two peaks) for
// less time (3.4-3.8 times sox's GSM 6.10 against 3.8-4.2).
int bestScoredPeakLag(const SynthesisState& start, const HalfInput& half, const LagPlan& plan) {
    // On the stack: this runs for every half frame.
    std::array<int, 2 + PitchPeaks::kMax> candidates{};
    int count = 0;
    candidates[size_t(count++)] = plan.openLoop;
    if (plan.previous >= 0)
        candidates[size_t(count++)] = plan.previous;
    for (int i = 0; i < plan.peaks.count; ++i)
        candidates[size_t(count++)] = openLoopCoarseLag(plan.peaks.lag[size_t(i)]);
    std::sort(candidates.begin(), candidates.begin() + count);
    count = int(std::unique(candidates.begin(), candidates.begin() + count) - candidates.begin());
    if (count == 1)
        return candidates[0];
    const CoarseLagScores scores =
        scoreCoarseLagsAt(start, *half.models[0], *half.models[1], half.samples, candidates.data(), count);
    return bestCoarseLags(scores, 1)[0];
}

// The coarse lags a half frame is coded at: the open-loop one (or the
// best-scored pitch peak's, see bestScoredPeakLag), then up to count - 1
// more, the best-scored by prediction in closed loop. Scoring every lag
// costs about half as much as coding the half at one, so only the searches
// that code more than one lag do it: it lets them pick from the whole
// range instead of the open-loop lag's neighbours (+0.3 dB with a second
// lag, +0.15 dB for the thorough search at 20 % more time).
std::vector<int> lagsToCode(const SynthesisState& start, const HalfInput& half, const LagPlan& plan) {
    if (plan.count <= 1)
        return {plan.peaks.count > 0 ? bestScoredPeakLag(start, half, plan) : plan.openLoop};
    std::vector<int> lags{plan.openLoop};
    const CoarseLagScores scores = scoreCoarseLags(start, *half.models[0], *half.models[1], half.samples);
    for (int lag : bestCoarseLags(scores, plan.count))
        if (int(lags.size()) < plan.count && std::find(lags.begin(), lags.end(), lag) == lags.end())
            lags.push_back(lag);
    return lags;
}

// The best of coding a half frame at each of its candidate coarse lags.
HalfTrial codeHalfAtBestLag(const SynthesisState& start, const HalfInput& half, const LagPlan& plan,
                            const SearchDepth& depth) {
    HalfTrial best;
    const std::vector<int> lags = lagsToCode(start, half, plan);
    for (int lag : lags) {
        HalfTrial trial = codeHalf(start, half, lag, depth);
        if (isBetter(trial, best))
            best = trial;
    }
    return best;
}

struct FirstHalf {
    HalfTrial trial;
    bool interpolate = true;
};

// Subframes 0-1 coded with the filters of one interpolation choice (the
// flag's value indexes `filters`).
HalfTrial codeFirstHalfWith(const SynthesisState& start, const FrameFilters& filters, const double* input,
                            const std::array<int, 2>& peakLimits, const LagPlan& plan, const SearchDepth& depth) {
    FilterModel models[2];
    buildFilterModel(filters.subframe[0], filters.k1, models[0]);
    const bool shared = filters.subframe[1] == filters.subframe[0]; // always so without interpolation
    if (!shared)
        buildFilterModel(filters.subframe[1], filters.k1, models[1]);
    const HalfInput half{input, {&models[0], shared ? &models[0] : &models[1]}, peakLimits};
    return codeHalfAtBestLag(start, half, plan, depth);
}

// Subframes 0-1 coded with both interpolation choices when asked to choose,
// the better kept; otherwise with the choice whose filters predict the
// input better, and with the other one only when that runs away (mixing two
// stable filters coefficient by coefficient can give an unstable one).
FirstHalf codeFirstHalf(const SynthesisState& start, const EncoderOptions& options,
                        const std::array<FrameFilters, 2>& filters, bool mixedPredictsBetter, const double* input,
                        const std::array<int, 2>& peakLimits, const LagPlan& plan) {
    const SearchDepth depth = depthOf(options);
    if (options.chooseInterpolation) {
        FirstHalf best{codeFirstHalfWith(start, filters[0], input, peakLimits, plan, depth), false};
        HalfTrial mixed = codeFirstHalfWith(start, filters[1], input, peakLimits, plan, depth);
        if (isBetter(mixed, best.trial))
            best = {mixed, true};
        return best;
    }
    FirstHalf best{codeFirstHalfWith(start, filters[mixedPredictsBetter ? 1 : 0], input, peakLimits, plan, depth),
                   mixedPredictsBetter};
    if (!best.trial.holds) {
        HalfTrial other =
            codeFirstHalfWith(start, filters[mixedPredictsBetter ? 0 : 1], input, peakLimits, plan, depth);
        if (isBetter(other, best.trial))
            best = {other, !mixedPredictsBetter};
    }
    return best;
}

} // namespace

void Encoder::reset() {
    state_ = SynthesisState{};
    pastInput_.fill(0.0);
    residual_.fill(0.0);
    decoded_.fill(0);
    lastCoarseLag_ = kNoLagYet;
}

LinearPrediction Encoder::analyse(const double* frame, int available) {
    // The window ends where the known signal ends, lookahead included;
    // where the lookahead is short it reaches further back into the past.
    std::array<double, kAnalysisHistory + kFrameSamples + kLookahead> signal{};
    std::copy(pastInput_.begin(), pastInput_.end(), signal.begin());
    std::copy(frame, frame + available, signal.begin() + kAnalysisHistory);
    const int end = kAnalysisHistory + available;
    return analyseWindow(signal.data() + end - kAnalysisWindow, kAnalysisWindow);
}

void Encoder::updateResidual(const double* frame, const LinearPrediction& lp) {
    std::copy(residual_.end() - kResidualHistory, residual_.end(), residual_.begin());
    double* out = residual_.data() + kResidualHistory;
    // The frame after the end of the past input, so that every sum reads
    // one contiguous stretch.
    std::array<double, kOrder + kFrameSamples> signal;
    std::copy(pastInput_.end() - kOrder, pastInput_.end(), signal.begin());
    std::copy(frame, frame + kFrameSamples, signal.begin() + kOrder);
    const double* x = signal.data() + kOrder;
    for (int n = 0; n < kFrameSamples; ++n) {
        double acc = x[n];
        for (int j = 0; j < kOrder; ++j)
            acc += lp.a[size_t(j)] * x[n - 1 - j];
        out[n] = acc;
    }
}

bool Encoder::mixedPredictsBetter(const std::array<FrameFilters, 2>& filters, const double* frame) const {
    // The prediction error of subframes 0-1 with the previous frame's filter
    // and with the mixed ones: the interpolation flag chosen this way
    // instead of always set gains 0.07 dB on the speech set at no cost in
    // the search (coding both ways and keeping the better gains 0.11 dB at
    // 1.4 times the time).
    std::array<double, kOrder + 2 * kSubframeSamples> signal;
    std::copy(pastInput_.end() - kOrder, pastInput_.end(), signal.begin());
    std::copy(frame, frame + 2 * kSubframeSamples, signal.begin() + kOrder);
    const double* x = signal.data() + kOrder;
    std::array<double, 2> error{};
    for (size_t f = 0; f < 2; ++f) {
        for (int q = 0; q < 2; ++q) {
            double a[kOrder];
            for (int j = 0; j < kOrder; ++j)
                a[j] = filters[f].subframe[size_t(q)][size_t(j)] / 4096.0;
            for (int n = q * kSubframeSamples; n < (q + 1) * kSubframeSamples; ++n) {
                double e = x[n];
                for (int j = 0; j < kOrder; ++j)
                    e -= a[j] * x[n - 1 - j];
                error[f] += e * e;
            }
        }
    }
    return error[1] <= error[0];
}

std::array<int, kSubframes> Encoder::peakLimits(const double* frame) const {
    static_assert(kAnalysisHistory >= kSubframeSamples);
    std::array<int, kSubframes> limits{};
    for (int q = 0; q < kSubframes; ++q) {
        double peak = 0.0;
        for (int n = (q - 1) * kSubframeSamples; n < (q + 1) * kSubframeSamples; ++n)
            peak = std::max(peak, std::abs(n >= 0 ? frame[n] : pastInput_[size_t(kAnalysisHistory + n)]));
        limits[size_t(q)] = runawayLimit(int(peak));
    }
    return limits;
}

void Encoder::encodeFrame(const int16_t* samples, const int16_t* lookahead, int lookaheadCount, uint8_t* frame) {
    lookaheadCount = std::clamp(lookahead ? lookaheadCount : 0, 0, kLookahead);
    std::array<double, kFrameSamples + kLookahead> input{};
    std::copy(samples, samples + kFrameSamples, input.begin());
    if (lookaheadCount > 0)
        std::copy(lookahead, lookahead + lookaheadCount, input.begin() + kFrameSamples);

    const LinearPrediction lp = analyse(input.data(), kFrameSamples + lookaheadCount);
    updateResidual(input.data(), lp);

    FrameParameters params;
    params.reflectionIndex = quantiseReflection(lp.reflection);

    // Open-loop pitch of each half frame.
    std::array<int, 2> pitch{};
    std::array<PitchPeaks, 2> peaks{};
    const double* res = residual_.data() + kResidualHistory;
    for (int half = 0; half < 2; ++half) {
        // The highest peak is the open-loop pitch.
        PitchPeaks& found = peaks[size_t(half)];
        found = openLoopPitchPeaks(res + half * kHalfSamples, kHalfSamples, kMinPitch, kLtpMaxLag,
                                   std::max(options_.pitchPeaks, 1));
        pitch[size_t(half)] = found.count > 0 ? found.lag[0] : kMinPitch + 20;
        if (options_.pitchPeaks == 0)
            found.count = 0;
    }
    const std::array<int, kSubframes> limits = peakLimits(input.data());

    // First half: interpolation choice and coarse lag. Subframes 2-3 use
    // this frame's filter whatever the choice.
    const std::array<FrameFilters, 2> filters = {frameFilters(params.reflectionIndex, false, state_.previousPredictor),
                                                 frameFilters(params.reflectionIndex, true, state_.previousPredictor)};
    const LagPlan firstLags{openLoopCoarseLag(pitch[0]), lastCoarseLag_, options_.coarseLagCandidates, peaks[0]};
    const FirstHalf first = codeFirstHalf(state_, options_, filters, mixedPredictsBetter(filters, input.data()),
                                          input.data(), {limits[0], limits[1]}, firstLags);
    params.interpolate = first.interpolate;
    params.coarseLag[0] = uint8_t(first.trial.coarseLag);
    std::copy(first.trial.decoded.begin(), first.trial.decoded.end(), decoded_.begin());
    for (int q = 0; q < 2; ++q)
        setSubframe(params, q, first.trial.subframe[size_t(q)]);

    // Second half: coarse lag.
    const FrameFilters& current = filters[1];
    FilterModel currentModel;
    buildFilterModel(current.subframe[2], current.k1, currentModel);
    const HalfInput secondHalf{input.data() + kHalfSamples, {&currentModel, &currentModel}, {limits[2], limits[3]}};
    const LagPlan secondLags{openLoopCoarseLag(pitch[1]), first.trial.coarseLag, options_.coarseLagCandidates,
                             peaks[1]};
    const HalfTrial second = codeHalfAtBestLag(first.trial.state, secondHalf, secondLags, depthOf(options_));
    params.coarseLag[1] = uint8_t(second.coarseLag);
    std::copy(second.decoded.begin(), second.decoded.end(), decoded_.begin() + kHalfSamples);
    for (int q = 2; q < 4; ++q)
        setSubframe(params, q, second.subframe[size_t(q - 2)]);

    lastCoarseLag_ = second.coarseLag;
    state_ = second.state;
    state_.previousPredictor = current.predictor;
    std::copy(input.begin() + kFrameSamples - kAnalysisHistory, input.begin() + kFrameSamples, pastInput_.begin());
    packFrame(params, frame);
}

std::vector<uint8_t> encodeTake(const int16_t* samples, size_t count, const EncoderOptions& options) {
    const size_t frames = (count + kFrameSamples - 1) / kFrameSamples;
    std::vector<uint8_t> out(frames * kFrameBytes);
    Encoder encoder(options);
    // Only the last frame is completed with silence, in a frame of its own:
    // the memory for coding stays the same however long the take.
    std::array<int16_t, kFrameSamples> last{};
    for (size_t i = 0; i < frames; ++i) {
        const size_t start = i * kFrameSamples;
        const size_t next = start + kFrameSamples;
        const int16_t* frame = samples + start;
        if (next > count) {
            std::copy(samples + start, samples + count, last.begin());
            frame = last.data();
        }
        const int lookahead = next < count ? int(std::min<size_t>(count - next, Encoder::kLookahead)) : 0;
        encoder.encodeFrame(frame, lookahead > 0 ? samples + next : nullptr, lookahead, out.data() + i * kFrameBytes);
    }
    return out;
}

} // namespace truespeech
