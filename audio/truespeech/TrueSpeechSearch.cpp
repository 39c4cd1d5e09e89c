#include "audio/truespeech/TrueSpeechSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace truespeech {

namespace {

constexpr int N = kSubframeSamples;
constexpr int kFirstHalfPulses = 3;
constexpr int kSecondHalfPulses = 4;
constexpr int kDescentRounds = 2;
constexpr int kRefineRounds = 2;
constexpr int kRowsRefined = 2;       // scale rows whose pulse positions are refined
constexpr int kScaleRowsTried = 1;    // on each side of the likely pulse scale row
constexpr int kExtraRefined = 2;      // LTP codes scored exactly beyond those kept
constexpr int kMaxLtpRefined = 16;    // LTP codes scored exactly at most
constexpr Real kCloseRanking = 1.05f; // greedy estimates this near the best's are searched to the end too

constexpr Real kResponseLimit = 1e6f;

// Room above twice the input's peak before a decoded subframe counts as
// running away: the decoder never outputs silence, and speech that stops
// rings on through the filters for a while (under 100 in the speech of the
// tests). A runaway filter reaches full scale within a subframe.
constexpr int kRunawayMargin = 256;

using Signal = std::array<Real, N>;

// y = h * u (zero state), accumulated one response sample after the other
// so that the inner loop runs over contiguous memory, four response samples
// per pass over y; u is read from a copy with zeros in front for the
// samples before it.
void convolve(const Signal& h, const Real* u, Real* y) {
    constexpr int kPad = 4;
    Real padded[kPad + N] = {};
    std::copy(u, u + N, padded + kPad);
    const Real* x = padded + kPad; // x[-kPad .. -1] = 0
    for (int n = 0; n < N; ++n)
        y[n] = h[0] * x[n];
    int m = 1;
    for (; m + 3 < N; m += 4) {
        const Real h0 = h[size_t(m)], h1 = h[size_t(m + 1)], h2 = h[size_t(m + 2)], h3 = h[size_t(m + 3)];
        for (int n = m; n < N; ++n) {
            Real acc = y[n];
            acc += h0 * x[n - m];
            acc += h1 * x[n - m - 1];
            acc += h2 * x[n - m - 2];
            acc += h3 * x[n - m - 3];
            y[n] = acc;
        }
    }
    for (; m < N; ++m) {
        const Real hm = h[size_t(m)];
        for (int n = m; n < N; ++n)
            y[n] += hm * x[n - m];
    }
}

// Sum of products with four partial sums (independent additions pipeline).
Real dot(const Real* a, const Real* b, int count = N) {
    Real s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < count; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

// Four running sums side by side (a GCC/Clang vector type), added up in a
// fixed order: the same sums in every build type, unlike a loop left to the
// vectoriser, which may or may not reorder them.
using Lanes = Real __attribute__((vector_size(4 * sizeof(Real))));

Lanes loadLanes(const Real* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeLanes(Real* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

Real sumLanes(Lanes v) { return (v[0] + v[1]) + (v[2] + v[3]); }

void responseOf(const Coefficients& filter, int16_t k1, Signal& h) {
    std::array<Real, kOrder> synthesis{}, zeros{}, poles{};
    for (int j = 0; j < kOrder; ++j) {
        synthesis[size_t(j)] = filter[size_t(j)] / 4096.0f;
        zeros[size_t(j)] = ((int32_t(filter[size_t(j)]) * kPostFilterZeroGamma[j]) >> 15) / 4096.0f;
        poles[size_t(j)] = ((int32_t(filter[size_t(j)]) * kPostFilterPoleGamma[j]) >> 15) / 4096.0f;
    }
    const Real tilt = (int32_t(k1) - (int32_t(k1) >> 2)) / 65536.0f;
    // Both filters' outputs with kOrder zeros in front (the filters start
    // from rest), so that every sum runs over all kOrder taps.
    Real yPadded[kOrder + N] = {}, wPadded[kOrder + N] = {};
    Real* y = yPadded + kOrder;
    Real* w = wPadded + kOrder;
    for (int n = 0; n < N; ++n) {
        Real acc = n == 0 ? 1.0f : 0.0f;
        for (int j = 0; j < kOrder; ++j)
            acc += synthesis[size_t(j)] * y[n - 1 - j];
        // An unstable filter (the decoder saturates its output) must not
        // overflow the model.
        y[n] = std::clamp(acc, -kResponseLimit, kResponseLimit);
    }
    for (int n = 0; n < N; ++n) {
        Real z = y[n];
        Real acc = 0.0f;
        for (int j = 0; j < kOrder; ++j) {
            z -= zeros[size_t(j)] * y[n - 1 - j];
            acc += poles[size_t(j)] * w[n - 1 - j];
        }
        w[n] = std::clamp(z + acc, -kResponseLimit, kResponseLimit);
        h[size_t(n)] = 0.875f * (w[n] + tilt * w[n - 1]);
    }
}

// Output of the decoder's filters from their current state with no
// excitation.
void zeroInputResponse(const SynthesisState& state, const FilterModel& model, Real* out) {
    SynthesisState copy = state;
    int16_t silence[N] = {};
    int16_t synthesis[N];
    int16_t output[N];
    synthesise(copy.synthesisHistory, model.filter, silence, synthesis);
    postFilter(copy, model.filter, model.k1, synthesis, output);
    for (int n = 0; n < N; ++n)
        out[n] = output[n];
}

// What the excitation of a subframe has to produce: the input less the
// filters' output from their state.
void targetOf(const SynthesisState& state, const FilterModel& model, const double* input, Real* target) {
    zeroInputResponse(state, model, target);
    for (int n = 0; n < N; ++n)
        target[n] = Real(input[n]) - target[n];
}

struct LtpCandidate {
    int code = kLtpNoPrediction;
    Real error = 0.0f;
};

// The lowest-error candidates seen so far, best first, kept while scoring:
// cheaper than collecting all 128 and partitioning them. A candidate enters
// only when strictly better than the last kept, so that among equal errors
// the first scored stays.
class BestCandidates {
public:
    explicit BestCandidates(int capacity) : capacity_(capacity) {}

    void offer(int code, Real error) {
        if (count_ == capacity_ && !(error < kept_[size_t(count_ - 1)].error))
            return;
        int i = count_ < capacity_ ? count_++ : count_ - 1;
        for (; i > 0 && error < kept_[size_t(i - 1)].error; --i)
            kept_[size_t(i)] = kept_[size_t(i - 1)];
        kept_[size_t(i)] = {code, error};
    }

    int size() const { return count_; }
    const LtpCandidate& operator[](int i) const { return kept_[size_t(i)]; }

private:
    std::array<LtpCandidate, kMaxLtpRefined> kept_;
    int capacity_;
    int count_ = 0;
};

// An LTP code scored exactly, with its prediction filtered by the model.
struct LtpChoice {
    int code = kLtpNoPrediction;
    Real error = 0.0f;
    Signal filtered; // filled by the search (not zeroed on construction: a vector of them is made per subframe)
};

// Exact error of one LTP code: the decoder's prediction through the model.
Real ltpError(const std::array<int32_t, kLtpMemory>& memory, const FilterModel& model, int coarseLag, int code,
              const Real* target, Real* filtered) {
    int16_t prediction[N];
    ltpPrediction(memory, coarseLag, code, prediction);
    Real v[N];
    for (int n = 0; n < N; ++n)
        v[n] = prediction[n];
    convolve(model.response, v, filtered);
    Real error = 0.0f;
    for (int n = 0; n < N; ++n)
        error += (target[n] - filtered[n]) * (target[n] - filtered[n]);
    return error;
}

// The LTP tap pairs as the scoring of every code needs them, one array per
// term so that a lag's 25 scores are one vectorised loop.
struct TapPairs {
    Real a[kLtpTapPairs];   // far tap
    Real b[kLtpTapPairs];   // near tap
    Real aa[kLtpTapPairs];  // a^2
    Real ab2[kLtpTapPairs]; // 2ab
    Real bb[kLtpTapPairs];  // b^2

    TapPairs() {
        for (int r = 0; r < kLtpTapPairs; ++r) {
            a[r] = kLtpTaps[r][0] / 16384.0f;
            b[r] = kLtpTaps[r][1] / 16384.0f;
            aa[r] = a[r] * a[r];
            ab2[r] = 2.0f * a[r] * b[r];
            bb[r] = b[r] * b[r];
        }
    }
};

const TapPairs tapPairs; // kLtpTaps is constant-initialised before this

// The predictor memory as the prediction reads it (16-bit values).
void memoryAsRead(const SynthesisState& state, Real* past) {
    for (int i = 0; i < kLtpMemory; ++i)
        past[i] = int16_t(state.ltpMemory[size_t(i)]);
}

// The correlations the LTP codes of a range of lags are scored from, by
// distance (how far back in the memory a segment starts).
struct SegmentCorrelations {
    Real xs[kLtpMemory + 1];    // <target, segment d>
    Real ss[kLtpMemory + 1];    // <segment d, segment d>
    Real sNext[kLtpMemory + 1]; // <segment d, segment d + 1>
};

// Segment d is the memory from d samples back, repeated with period d
// where it reaches into the subframe, filtered by the model. The filtered
// memory part of a segment (its first d samples, at most a subframe) is the
// one of the distance before shifted by a sample plus the response to the
// sample added in front, and where the segment repeats so does its
// filtered version, which is folded onto itself: one convolution for the
// whole range of distances. Fills `c` for distances first..last (at most
// kLtpMemory) and, when asked, the segments themselves (segments[d - first]).
void correlateSegments(const Real* past, const FilterModel& model, const Real* target, int first, int last,
                       SegmentCorrelations& c, Real (*segments)[N] = nullptr) {
    // Filtered memory parts with a zero in front (lanes read one sample
    // before the start), this distance's and the one before.
    constexpr int kFront = 4;
    Real headBuffer[2][kFront + N] = {};
    Real segmentBuffer[2][N];
    const Real* h = model.response.data();
    for (int d = first; d <= last; ++d) {
        Real* filtered = headBuffer[d % 2] + kFront;
        if (d == first) {
            Real u[N];
            for (int n = 0; n < N; ++n)
                u[n] = n < d ? past[kLtpMemory - d + n] : 0.0f;
            convolve(model.response, u, filtered);
        } else {
            const Real* before = headBuffer[(d - 1) % 2] + kFront;
            const Real oldest = past[kLtpMemory - d];
            for (int n = 0; n < N; n += 4)
                storeLanes(filtered + n, loadLanes(before + n - 1) + loadLanes(h + n) * oldest);
        }
        Real* segment = segments ? segments[d - first] : segmentBuffer[d % 2];
        const int head = std::min(d, N);
        std::copy(filtered, filtered + head, segment);
        for (int n = head; n < N; ++n)
            segment[n] = filtered[n] + segment[n - d];
        const Real* previous = segments ? segments[std::max(d - first - 1, 0)] : segmentBuffer[(d - 1) % 2];
        Lanes xs = {}, ss = {}, sp = {};
        for (int n = 0; n < N; n += 4) {
            const Lanes v = loadLanes(segment + n);
            xs += loadLanes(target + n) * v;
            ss += v * v;
            sp += loadLanes(previous + n) * v;
        }
        c.xs[d] = sumLanes(xs);
        c.ss[d] = sumLanes(ss);
        if (d > first)
            c.sNext[d - 1] = sumLanes(sp);
    }
}

// The error left by each of the 25 tap pairs at one lag: tap 0 reads the
// segment one further back (lag + 1), tap 1 the segment at the lag.
void tapPairErrors(Real energy, const SegmentCorrelations& c, int lag, Real* error) {
    const Real xf = c.xs[lag + 1], xn = c.xs[lag];
    const Real ff = c.ss[lag + 1], nn = c.ss[lag], fn = c.sNext[lag];
    const TapPairs& t = tapPairs;
    for (int r = 0; r < kLtpTapPairs; ++r)
        error[r] = energy - 2.0f * (t.a[r] * xf + t.b[r] * xn) + t.aa[r] * ff + t.ab2[r] * fn + t.bb[r] * nn;
}

// Per lag: the error of the best of all tap pairs, and of the first two
// (the only codes of a coarse lag's sixth lag).
struct LagErrors {
    Real bestAll[kLtpMaxLag + 1];
    Real bestTwo[kLtpMaxLag + 1];
};

// Fills `errors` for the lags from..to.
void bestTapPairErrors(Real energy, const SegmentCorrelations& correlations, int from, int to, LagErrors& errors) {
    for (int lag = from; lag <= to; ++lag) {
        Real error[kLtpTapPairs];
        tapPairErrors(energy, correlations, lag, error);
        errors.bestTwo[lag] = std::min(error[0], error[1]);
        // Running minima in four lanes (min instructions, no branches).
        Real lane[4] = {error[0], error[1], error[2], error[3]};
        for (int r = 4; r + 3 < kLtpTapPairs; r += 4)
            for (int l = 0; l < 4; ++l)
                lane[l] = error[r + l] < lane[l] ? error[r + l] : lane[l];
        errors.bestAll[lag] =
            std::min(std::min(std::min(lane[0], lane[1]), std::min(lane[2], lane[3])), error[kLtpTapPairs - 1]);
    }
}

// The error the best LTP code of a coarse lag leaves: its six lags, the
// sixth with the first two tap pairs only (errors filled for those lags).
Real coarseLagError(Real energy, const LagErrors& errors, int coarse) {
    Real best = energy;
    for (int step = 0; step < 5; ++step)
        best = std::min(best, errors.bestAll[std::min(coarse + kLtpLagOffset + step, kLtpMaxLag)]);
    return std::min(best, errors.bestTwo[std::min(coarse + kLtpLagOffset + 5, kLtpMaxLag)]);
}

// Adds to each coarse lag's score the error its best LTP code leaves of
// the target, prediction alone.
void addPredictionErrors(const SynthesisState& state, const FilterModel& model, const Real* target,
                         CoarseLagScores& score) {
    const Real energy = dot(target, target);
    Real past[kLtpMemory];
    memoryAsRead(state, past);
    SegmentCorrelations correlations;
    correlateSegments(past, model, target, kLtpLagOffset, kLtpMemory, correlations);
    LagErrors errors;
    bestTapPairErrors(energy, correlations, kLtpLagOffset, kLtpMaxLag, errors);
    for (int coarse = 0; coarse < kCoarseLags; ++coarse)
        score[size_t(coarse)] += coarseLagError(energy, errors, coarse);
}

// Adds to the score of each of `count` coarse lags the error its best LTP
// code leaves of the target, prediction alone: the same as
// addPredictionErrors for those lags, correlating only the memory segments
// they reach.
void addPredictionErrorsAt(const SynthesisState& state, const FilterModel& model, const Real* target,
                           const int* coarseLags, int count, CoarseLagScores& score) {
    const Real energy = dot(target, target);
    Real past[kLtpMemory];
    memoryAsRead(state, past);
    LagErrors errors;
    for (int i = 0; i < count; ++i) {
        const int coarse = coarseLags[i];
        const int lowest = coarse + kLtpLagOffset;
        SegmentCorrelations correlations;
        correlateSegments(past, model, target, lowest, std::min(lowest + 6, kLtpMemory), correlations);
        bestTapPairErrors(energy, correlations, lowest, std::min(lowest + 5, kLtpMaxLag), errors);
        score[size_t(coarse)] += coarseLagError(energy, errors, coarse);
    }
}

// Advances `state` through a subframe whose excitation is the ideal one
// for `target`: what the filters need to output the target exactly
// (rounded to the decoder's integers). The filters' response is minimum
// phase, so solving for it sample by sample stays bounded.
void runIdealExcitation(SynthesisState& state, const FilterModel& model, const Real* target) {
    Real left[N];
    std::copy(target, target + N, left);
    const Real* h = model.response.data();
    const Real inverse = 1.0f / h[0];
    int16_t excitationIn[N];
    for (int n = 0; n < N; ++n) {
        const Real e = left[n] * inverse;
        excitationIn[n] = int16_t(std::clamp(std::lround(e), -16384L, 16384L));
        for (int m = n + 1; m < N; ++m)
            left[m] -= h[m - n] * e;
    }
    int16_t noPrediction[N] = {}, excitation[N], synthesis[N], output[N];
    excite(state.ltpMemory, noPrediction, excitationIn, excitation);
    synthesise(state.synthesisHistory, model.filter, excitation, synthesis);
    postFilter(state, model.filter, model.k1, synthesis, output);
}

// The `keep` best LTP codes for the coarse lag. Each code's prediction is a
// pair of taps on two filtered memory segments, so every pair is scored from
// three correlations per lag; the best scores are then made exact with the
// decoder's own prediction.
std::vector<LtpChoice> searchLtp(const SynthesisState& state, const FilterModel& model, int coarseLag,
                                 const Real* target, int keep) {
    const Real energy = dot(target, target);
    BestCandidates candidates(std::min(keep + kExtraRefined, kMaxLtpRefined));
    candidates.offer(kLtpNoPrediction, energy);
    Real past[kLtpMemory];
    memoryAsRead(state, past);

    const int lowest = coarseLag + kLtpLagOffset;
    constexpr int kSegments = 7;
    SegmentCorrelations correlations;
    Real segment[kSegments][N];
    const int highest = std::min(lowest + kSegments - 1, kLtpMemory);
    correlateSegments(past, model, target, lowest, highest, correlations, segment);
    for (int step = 0; step <= 5; ++step) {
        const int lag = lowest + step;
        if (lag > kLtpMaxLag)
            break;
        const int pairs = step < 5 ? kLtpTapPairs : 2;
        Real error[kLtpTapPairs];
        tapPairErrors(energy, correlations, lag, error);
        for (int r = 0; r < pairs; ++r)
            candidates.offer(step * kLtpTapPairs + r, error[r]);
    }
    const size_t refine = size_t(candidates.size());
    std::vector<LtpChoice> choices(refine);
    for (size_t i = 0; i < refine; ++i) {
        LtpChoice& c = choices[i];
        c.code = candidates[i].code;
        const int step = c.code / kLtpTapPairs;
        if (c.code == kLtpNoPrediction) {
            c.error = energy;
            c.filtered.fill(0.0f);
        } else if (lowest + step >= N) {
            // Both taps read the memory only: the filtered prediction is
            // the pair of filtered segments weighted by the taps (up to the
            // prediction's rounding).
            const int r = c.code % kLtpTapPairs;
            const Real a = tapPairs.a[r], b = tapPairs.b[r];
            Real error = 0.0f;
            for (int n = 0; n < N; ++n) {
                c.filtered[size_t(n)] = a * segment[step + 1][n] + b * segment[step][n];
                const Real d = target[n] - c.filtered[size_t(n)];
                error += d * d;
            }
            c.error = error;
        } else {
            c.error = ltpError(state.ltpMemory, model, coarseLag, c.code, target, c.filtered.data());
        }
    }
    std::sort(choices.begin(), choices.end(), [](const LtpChoice& a, const LtpChoice& b) { return a.error < b.error; });
    choices.resize(std::min(choices.size(), size_t(keep)));
    return choices;
}

// Solves the small symmetric positive definite system m g = b (Cholesky).
void solve(int size, const Real m[7][7], const Real* b, Real* g) {
    Real l[7][7] = {};
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j <= i; ++j) {
            Real s = m[i][j];
            for (int k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            if (i == j)
                l[i][i] = std::sqrt(std::max(s, 1e-9f));
            else
                l[i][j] = s / l[j][j];
        }
    }
    Real y[7];
    for (int i = 0; i < size; ++i) {
        Real s = b[i];
        for (int k = 0; k < i; ++k)
            s -= l[i][k] * y[k];
        y[i] = s / l[i][i];
    }
    for (int i = size - 1; i >= 0; --i) {
        Real s = y[i];
        for (int k = i + 1; k < size; ++k)
            s -= l[k][i] * g[k];
        g[i] = s / l[i][i];
    }
}

struct PulseSet {
    int position[kPulsesPerSubframe] = {};
    Real gain[kPulsesPerSubframe] = {};
};

// The equations of the pulses' joint amplitudes at their positions: the
// correlations between the positions and the backward-filtered target there.
struct PulseSystem {
    Real m[7][7];
    Real b[7];
};

PulseSystem pulseSystem(const FilterModel& model, const Real* backward, const PulseSet& set) {
    PulseSystem system;
    for (int i = 0; i < kPulsesPerSubframe; ++i) {
        system.b[i] = backward[set.position[i]];
        for (int k = 0; k < kPulsesPerSubframe; ++k)
            system.m[i][k] = model.correlation[size_t(set.position[i])][size_t(set.position[k])];
    }
    return system;
}

// The first index in [from, to) whose score is the highest there and above
// `floor`; -1 when none is (NaN scores never are). Running maxima in four
// lanes compile to max instructions instead of branches.
int firstHighest(const Real* score, int from, int to, Real floor) {
    Real lane[4] = {floor, floor, floor, floor};
    int n = from;
    for (; n + 3 < to; n += 4)
        for (int l = 0; l < 4; ++l)
            lane[l] = lane[l] < score[n + l] ? score[n + l] : lane[l];
    for (; n < to; ++n)
        lane[0] = lane[0] < score[n] ? score[n] : lane[0];
    const Real highest = std::max(std::max(lane[0], lane[1]), std::max(lane[2], lane[3]));
    if (!(highest > floor))
        return -1;
    for (n = from; score[n] != highest; ++n) {
    }
    return n;
}

// Greedy multipulse: one pulse at a time where the remaining correlation is
// strongest, the correlation then reduced by that pulse alone at its best
// amplitude. Re-optimising all amplitudes after every pulse placed them
// hardly better (0.04 dB) at twice the cost, and this stage runs for every
// LTP code carried on. Returns the positions (the amplitudes are left to
// the caller) and the error the pulses remove at those sequential
// amplitudes, which ranks LTP codes as well as the joint amplitudes' did.
PulseSet placePulsesGreedily(const FilterModel& model, const Real* backward, Real& removed) {
    PulseSet set;
    removed = 0.0f;
    bool used[N] = {};
    int inHalf[2] = {0, 0};
    const int room[2] = {kFirstHalfPulses, kSecondHalfPulses};
    Real residual[N];
    std::copy(backward, backward + N, residual);
    for (int k = 0; k < kPulsesPerSubframe; ++k) {
        // Scores first (a loop the compiler vectorises), places taken
        // scored below any free one; then the first place holding the
        // highest score in the halves with room, found without a branch
        // per place (which mispredicted often enough to cost a fifth of
        // the encoding time).
        Real score[N];
        for (int n = 0; n < N; ++n)
            score[n] = residual[n] * residual[n] * model.inverseDiagonal[size_t(n)];
        for (int placed = 0; placed < k; ++placed)
            score[set.position[placed]] = -1.0f;
        const int from = inHalf[0] < room[0] ? 0 : kHalfPositions;
        const int to = inHalf[1] < room[1] ? N : kHalfPositions;
        int best = firstHighest(score, from, to, -1.0f);
        if (best < 0) // no finite score: take the first free place
            for (int n = N - 1; n >= 0; --n)
                if (!used[n] && inHalf[n / kHalfPositions] < room[n / kHalfPositions])
                    best = n;
        used[best] = true;
        ++inHalf[best / kHalfPositions];
        set.position[k] = best;
        const auto& row = model.correlation[size_t(best)]; // symmetric: row = column
        const Real g = residual[best] * model.inverseDiagonal[size_t(best)];
        removed += residual[best] * g;
        for (int n = 0; n < N; ++n)
            residual[n] -= row[size_t(n)] * g;
    }
    return set;
}

struct QuantisedPulses {
    int scale = 0;
    int code[kPulsesPerSubframe] = {};
    Real error = std::numeric_limits<Real>::infinity(); // relative to the unpulsed target
};

// Best level codes for one scale row: nearest levels, then coordinate
// descent on the model error.
QuantisedPulses quantiseRow(int scale, const PulseSet& set, const Real m[7][7], const Real* b) {
    QuantisedPulses q;
    q.scale = scale;
    Real level[4];
    for (int c = 0; c < 4; ++c)
        level[c] = kPulseLevels[scale][c];
    Real a[kPulsesPerSubframe];
    for (int k = 0; k < kPulsesPerSubframe; ++k) {
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (std::abs(level[c] - set.gain[k]) < std::abs(level[best] - set.gain[k]))
                best = c;
        q.code[k] = best;
        a[k] = level[best];
    }
    Real t[kPulsesPerSubframe]; // t = m a
    for (int i = 0; i < kPulsesPerSubframe; ++i) {
        t[i] = 0.0f;
        for (int k = 0; k < kPulsesPerSubframe; ++k)
            t[i] += m[i][k] * a[k];
    }
    for (int round = 0; round < kDescentRounds; ++round) {
        bool changed = false;
        for (int k = 0; k < kPulsesPerSubframe; ++k) {
            int bestCode = q.code[k];
            Real bestDelta = 0.0f;
            for (int c = 0; c < 4; ++c) {
                Real d = level[c] - a[k];
                Real delta = -2.0f * d * b[k] + 2.0f * d * t[k] + d * d * m[k][k];
                if (delta < bestDelta - 1e-9f) {
                    bestDelta = delta;
                    bestCode = c;
                }
            }
            if (bestCode != q.code[k]) {
                Real d = level[bestCode] - a[k];
                for (int i = 0; i < kPulsesPerSubframe; ++i)
                    t[i] += m[i][k] * d;
                a[k] = level[bestCode];
                q.code[k] = bestCode;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    Real error = 0.0f;
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        error += -2.0f * a[k] * b[k] + a[k] * t[k];
    q.error = error;
    return q;
}

// Encodes positions and level codes the way the decoder reads them.
void encodePulses(const PulseSet& set, const QuantisedPulses& q, SubframeChoice& choice) {
    int order[kPulsesPerSubframe];
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        order[k] = k;
    std::sort(order, order + kPulsesPerSubframe, [&](int x, int y) { return set.position[x] < set.position[y]; });
    int first[kFirstHalfPulses], second[kSecondHalfPulses];
    uint32_t levels = 0;
    for (int i = 0; i < kPulsesPerSubframe; ++i) {
        int k = order[i];
        if (i < kFirstHalfPulses)
            first[i] = set.position[k];
        else
            second[i - kFirstHalfPulses] = set.position[k] - kHalfPositions;
        levels |= uint32_t(q.code[k]) << (12 - 2 * i);
    }
    choice.pulseLevels = uint16_t(levels);
    choice.pulsePositions = rankPositions(first, kFirstHalfPulses) << 15 | rankPositions(second, kSecondHalfPulses);
    choice.pulseScale = q.scale;
}

// Moves one pulse at a time to the position and level (of the chosen scale
// row) that lowers the model error most, anywhere in its half subframe.
// Quantised levels shift the best places away from where the greedy
// placement with free amplitudes put them. Returns the model error
// relative to the unpulsed target.
Real refinePositions(const FilterModel& model, const Real* backward, PulseSet& set, QuantisedPulses& q) {
    const auto& phi = model.correlation;
    Real level[4];
    for (int c = 0; c < 4; ++c)
        level[c] = kPulseLevels[q.scale][c];
    Real a[kPulsesPerSubframe];
    bool used[N] = {};
    Real t[N] = {}; // t(n) = sum over pulses of a_k * phi(p_k, n)
    for (int k = 0; k < kPulsesPerSubframe; ++k) {
        a[k] = level[q.code[k]];
        used[set.position[k]] = true;
        const auto& row = phi[size_t(set.position[k])];
        for (int n = 0; n < N; ++n)
            t[n] += a[k] * row[size_t(n)];
    }
    for (int round = 0; round < kRefineRounds; ++round) {
        bool moved = false;
        for (int k = 0; k < kPulsesPerSubframe; ++k) {
            const int p = set.position[k];
            const auto& row = phi[size_t(p)];
            for (int n = 0; n < N; ++n)
                t[n] -= a[k] * row[size_t(n)];
            // The cost of a pulse of amplitude v at n is a parabola in v,
            // v^2 phi(n,n) - 2 v d(n) with d = backward - t: its best level
            // has the sign of d and the magnitude nearest d / phi(n,n).
            const int start = p < kHalfPositions ? 0 : kHalfPositions;
            Real cost[kHalfPositions];
            for (int i = 0; i < kHalfPositions; ++i) {
                const int n = start + i;
                const Real d = std::abs(backward[n] - t[n]);
                const Real magnitude = d * model.inverseDiagonal[size_t(n)] > 2.0f * level[0] ? level[1] : level[0];
                cost[i] = magnitude * (magnitude * model.diagonal[size_t(n)] - 2.0f * d);
            }
            const Real current = a[k] * (a[k] * model.diagonal[size_t(p)] - 2.0f * (backward[p] - t[p]));
            int bestPosition = p;
            Real bestCost = current;
            for (int i = 0; i < kHalfPositions; ++i) {
                const int n = start + i;
                if (cost[i] < bestCost - 1e-9f && (!used[n] || n == p)) {
                    bestCost = cost[i];
                    bestPosition = n;
                }
            }
            int bestCode = q.code[k];
            if (bestCost < current - 1e-9f) {
                const Real d = backward[bestPosition] - t[bestPosition];
                const bool large = std::abs(d) * model.inverseDiagonal[size_t(bestPosition)] > 2.0f * level[0];
                bestCode = (d >= 0.0f ? 0 : 2) + (large ? 1 : 0);
            }
            if (bestPosition != p || bestCode != q.code[k])
                moved = true;
            used[p] = false;
            used[bestPosition] = true;
            set.position[k] = bestPosition;
            q.code[k] = bestCode;
            a[k] = level[bestCode];
            const auto& newRow = phi[size_t(bestPosition)];
            for (int n = 0; n < N; ++n)
                t[n] += a[k] * newRow[size_t(n)];
        }
        if (!moved)
            break;
    }
    Real error = 0.0f;
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        error += a[k] * (t[set.position[k]] - 2.0f * backward[set.position[k]]);
    return error;
}

// The first, cheap stage of the pulse search for one target: positions by
// greedy placement. Its model error ranks LTP codes well enough that only
// the best need the rest of the search.
struct PulseStart {
    Real target[N];
    Real backward[N];
    PulseSet set;         // positions only
    Real estimate = 0.0f; // model error after the greedy placement
};

void startPulses(const FilterModel& model, const Real* target, PulseStart& start) {
    std::copy(target, target + N, start.target);
    // backward(n) = sum over i >= n of target(i) * response(i - n), summed
    // one target sample after the other over the reversed response
    // (contiguous), four target samples per pass over backward; the zeros
    // after the reversed response stand for the places a target sample
    // does not reach.
    static_assert(N % 4 == 0);
    Real* backward = start.backward;
    std::fill(backward, backward + N, Real(0));
    for (int i = 0; i < N; i += 4) {
        const Real x0 = target[i], x1 = target[i + 1], x2 = target[i + 2], x3 = target[i + 3];
        const Real* h0 = model.reversedResponse.data() + (N - 1 - i);
        for (int n = 0; n < i + 4; ++n) {
            Real b = backward[n];
            b += x0 * h0[n];
            b += x1 * h0[n - 1];
            b += x2 * h0[n - 2];
            b += x3 * h0[n - 3];
            backward[n] = b;
        }
    }
    Real removed = 0.0f;
    start.set = placePulsesGreedily(model, backward, removed);
    start.estimate = dot(target, target) - removed;
}

// The scale row (the one given or a neighbour) and levels chosen again for
// the pulses where they are, from their optimal amplitudes there.
void requantise(const FilterModel& model, const Real* backward, PulseSet& set, QuantisedPulses& best) {
    const PulseSystem system = pulseSystem(model, backward, set);
    const auto& m = system.m;
    const auto& b = system.b;
    solve(kPulsesPerSubframe, m, b, set.gain);
    const int centre = best.scale;
    for (int scale = std::max(0, centre - 1); scale <= std::min(kPulseScaleRows - 1, centre + 1); ++scale) {
        const QuantisedPulses q = quantiseRow(scale, set, m, b);
        if (q.error < best.error)
            best = q;
    }
}

// Quantises the greedy pulses of `start` to a scale row and levels and
// moves them where the quantised levels fit better; returns the model's
// squared error with them.
Real finishPulses(const FilterModel& model, const PulseStart& start, SubframeChoice& choice) {
    const Real* backward = start.backward;
    PulseSet set = start.set;
    const PulseSystem system = pulseSystem(model, backward, set);
    const auto& m = system.m;
    const auto& b = system.b;
    solve(kPulsesPerSubframe, m, b, set.gain); // the joint amplitudes at the greedy positions
    // Levels are +-G and +-3G: the row whose G is nearest half the mean
    // amplitude is the likely one; its neighbours are tried too.
    Real mean = 0.0f;
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        mean += std::abs(set.gain[k]) / kPulsesPerSubframe;
    // Nearest on a log scale; the rows' logarithms are taken once.
    static const std::array<Real, kPulseScaleRows> logLevel = [] {
        std::array<Real, kPulseScaleRows> l{};
        for (int scale = 0; scale < kPulseScaleRows; ++scale)
            l[size_t(scale)] = std::log(Real(kPulseLevels[scale][0]));
        return l;
    }();
    const Real logTarget = std::log(0.5f * mean + 1e-9f);
    int centre = 0;
    for (int scale = 1; scale < kPulseScaleRows; ++scale)
        if (std::abs(logLevel[size_t(scale)] - logTarget) < std::abs(logLevel[size_t(centre)] - logTarget))
            centre = scale;
    // Quantise on each candidate row, then move the pulses on the two rows
    // that quantised best.
    QuantisedPulses rows[2 * kScaleRowsTried + 1];
    int rowCount = 0;
    for (int scale = std::max(0, centre - kScaleRowsTried);
         scale <= std::min(kPulseScaleRows - 1, centre + kScaleRowsTried); ++scale)
        rows[rowCount++] = quantiseRow(scale, set, m, b);
    for (int i = 1; i < rowCount; ++i) // a handful of rows: insertion sort by error
        for (int j = i; j > 0 && rows[j].error < rows[j - 1].error; --j)
            std::swap(rows[j], rows[j - 1]);
    QuantisedPulses best;
    PulseSet bestSet;
    for (int r = 0; r < std::min(rowCount, kRowsRefined); ++r) {
        QuantisedPulses q = rows[r];
        PulseSet placed = set;
        q.error = refinePositions(model, backward, placed, q);
        if (q.error < best.error) {
            best = q;
            bestSet = placed;
        }
    }
    // The refinement moved pulses for the levels of one row; for where they
    // are now a neighbouring row may fit better, and the pulses then move
    // for its levels (+0.02 dB for 3 % more time).
    const int refinedScale = best.scale;
    requantise(model, backward, bestSet, best);
    if (best.scale != refinedScale) {
        QuantisedPulses q = best;
        PulseSet placed = bestSet;
        q.error = refinePositions(model, backward, placed, q);
        if (q.error < best.error) {
            best = q;
            bestSet = placed;
        }
    }
    encodePulses(bestSet, best, choice);
    return dot(start.target, start.target) + best.error;
}

// Chooses pulses for the target left after the prediction; returns the
// model's squared error with them.
Real searchPulses(const FilterModel& model, const Real* target, SubframeChoice& choice) {
    PulseStart start;
    startPulses(model, target, start);
    return finishPulses(model, start, choice);
}

// True when the decoder's 16-bit excitation and predictor memory hold these
// parameters without wrapping (which would derail the following subframes).
bool fitsSixteenBits(const SynthesisState& state, int coarseLag, const SubframeChoice& choice) {
    int16_t prediction[N];
    int16_t pulses[N];
    ltpPrediction(state.ltpMemory, coarseLag, choice.ltpCode, prediction);
    placePulses(choice.pulseLevels, choice.pulsePositions, choice.pulseScale, pulses);
    for (int n = 0; n < N; ++n) {
        int32_t sum = int32_t(pulses[n]) + prediction[n];
        int32_t memory = sum - (prediction[n] >> 3);
        if (sum < -32768 || sum > 32767 || memory <= -32768 || memory >= 32768)
            return false;
    }
    return true;
}

// The search's choices for a subframe: LTP codes with the pulses found for
// what each leaves. The codes are ranked by the greedy stage of the pulse
// search; only the best `finished` are searched to the end here, the rest
// when asked (finish), for when the better ones run away.
class RankedChoices {
public:
    RankedChoices(const SynthesisState& state, const FilterModel& model, int coarseLag, int ltpCandidates, int finished,
                  const Real* target)
        : model_(model) {
        const std::vector<LtpChoice> codes = searchLtp(state, model, coarseLag, target, std::max(ltpCandidates, 1));
        options_.resize(codes.size());
        Real remainder[N];
        for (size_t i = 0; i < codes.size(); ++i) {
            options_[i].choice.ltpCode = codes[i].code;
            for (int n = 0; n < N; ++n)
                remainder[n] = target[n] - codes[i].filtered[size_t(n)];
            startPulses(model, remainder, options_[i].start);
        }
        std::sort(options_.begin(), options_.end(),
                  [](const Option& x, const Option& y) { return x.start.estimate < y.start.estimate; });
        size_t done = std::min(options_.size(), size_t(std::max(finished, 1)));
        // Where the greedy placement ranks the next code nearly as well as
        // the best, the ranking is often wrong: that one is searched to the
        // end too (+0.08 dB for 8 % more time on the speech set; always
        // searching a second code gains 0.09 dB for 20 %).
        if (done < options_.size() && options_[done].start.estimate <= kCloseRanking * options_[0].start.estimate)
            ++done;
        for (size_t i = 0; i < done; ++i)
            finish(i);
        std::sort(options_.begin(), options_.begin() + long(done),
                  [](const Option& x, const Option& y) { return x.error < y.error; });
    }

    size_t size() const { return options_.size(); }

    // The i-th choice, best first among those searched to the end.
    const SubframeChoice& operator[](size_t i) {
        finish(i);
        return options_[i].choice;
    }

private:
    struct Option {
        SubframeChoice choice;
        PulseStart start;
        Real error = 0.0f;
        bool finished = false;
    };

    void finish(size_t i) {
        Option& option = options_[i];
        if (option.finished)
            return;
        option.error = finishPulses(model_, option.start, option.choice);
        option.finished = true;
    }

    const FilterModel& model_;
    std::vector<Option> options_;
};

// A subframe choice with the decoder state and output it leads to.
struct KeptChoice {
    SynthesisState state;
    SubframeChoice choice;
    int16_t decoded[N] = {};
    bool tried = false;
    bool holds = false;
};

// Decodes `candidate` from `start` exactly as the decoder will. The first
// candidate tried is kept, and a later one replaces it only when its output
// holds where the kept one's ran away. Returns whether it holds.
bool tryChoice(const SynthesisState& start, const FilterModel& model, int coarseLag, int peakLimit,
               const SubframeChoice& candidate, KeptChoice& kept) {
    SynthesisState after = start;
    int16_t output[N];
    runSubframe(after, model, coarseLag, candidate, output);
    const bool holds = !runsAway(output, peakLimit);
    if (!kept.tried || (holds && !kept.holds)) {
        kept.state = after;
        kept.choice = candidate;
        std::copy(output, output + N, kept.decoded);
        kept.tried = true;
        kept.holds = holds;
    }
    return holds;
}

} // namespace

CoarseLagScores scoreCoarseLagsAt(const SynthesisState& state, const FilterModel& first, const FilterModel& second,
                                  const double* input, const int* coarseLags, int count) {
    CoarseLagScores score;
    score.fill(std::numeric_limits<float>::infinity());
    for (int i = 0; i < count; ++i)
        score[size_t(coarseLags[i])] = 0.0f;
    Real target[N];
    targetOf(state, first, input, target);
    addPredictionErrorsAt(state, first, target, coarseLags, count, score);
    SynthesisState after = state;
    runIdealExcitation(after, first, target);
    targetOf(after, second, input + N, target);
    addPredictionErrorsAt(after, second, target, coarseLags, count, score);
    return score;
}

CoarseLagScores scoreCoarseLags(const SynthesisState& state, const FilterModel& first, const FilterModel& second,
                                const double* input) {
    CoarseLagScores score{};
    Real target[N];
    targetOf(state, first, input, target);
    addPredictionErrors(state, first, target, score);
    SynthesisState after = state;
    runIdealExcitation(after, first, target);
    targetOf(after, second, input + N, target);
    addPredictionErrors(after, second, target, score);
    return score;
}

int runawayLimit(int inputPeak) { return 2 * inputPeak + kRunawayMargin; }

bool runsAway(const int16_t* decoded, int peakLimit) {
    return std::any_of(decoded, decoded + N, [peakLimit](int16_t s) { return std::abs(int(s)) > peakLimit; });
}

void buildFilterModel(const Coefficients& filter, int16_t k1, FilterModel& model) {
    model.filter = filter;
    model.k1 = k1;
    responseOf(filter, k1, model.response);
    // correlation(i, j) = correlation(i + 1, j + 1) + h(N-1-i) h(N-1-j),
    // zero beyond the last row and column: each row from the one below it,
    // shifted by a place, in one loop the compiler vectorises.
    const auto& h = model.response;
    auto& phi = model.correlation;
    for (int j = 0; j < N; ++j)
        phi[N - 1][size_t(j)] = h[0] * h[size_t(N - 1 - j)];
    for (int i = N - 2; i >= 0; --i) {
        const Real hi = h[size_t(N - 1 - i)];
        const Real* below = phi[size_t(i + 1)].data() + 1; // below[j] = phi(i + 1, j + 1)
        Real* row = phi[size_t(i)].data();
        for (int j = 0; j < N - 1; ++j)
            row[j] = below[j] + hi * h[size_t(N - 1 - j)];
        row[N - 1] = hi * h[0];
    }
    for (int n = 0; n < N; ++n) {
        model.reversedResponse[size_t(n)] = h[size_t(N - 1 - n)];
        model.reversedResponse[size_t(N + n)] = 0.0f;
        model.diagonal[size_t(n)] = model.correlation[size_t(n)][size_t(n)];
    }
    for (int n = 0; n < N; ++n)
        model.inverseDiagonal[size_t(n)] = 1.0f / std::max(model.correlation[size_t(n)][size_t(n)], 1e-12f);
}

void runSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, const SubframeChoice& choice,
                 int16_t* decoded) {
    int16_t prediction[N], pulses[N], excitation[N], synthesis[N];
    ltpPrediction(state.ltpMemory, coarseLag, choice.ltpCode, prediction);
    placePulses(choice.pulseLevels, choice.pulsePositions, choice.pulseScale, pulses);
    excite(state.ltpMemory, prediction, pulses, excitation);
    synthesise(state.synthesisHistory, model.filter, excitation, synthesis);
    postFilter(state, model.filter, model.k1, synthesis, decoded);
}

double codeSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, const SearchDepth& depth,
                    const double* input, int peakLimit, SubframeChoice& choice, int16_t* decoded) {
    Real target[N];
    targetOf(state, model, input, target);

    KeptChoice kept;
    RankedChoices ranked(state, model, coarseLag, depth.ltpCandidates, depth.pulseSearches, target);
    for (size_t i = 0; i < ranked.size(); ++i) {
        const SubframeChoice& candidate = ranked[i];
        if (fitsSixteenBits(state, coarseLag, candidate) &&
            tryChoice(state, model, coarseLag, peakLimit, candidate, kept))
            break;
    }
    if (!kept.holds) {
        // Last resort: no prediction, whose memory may be what runs away.
        SubframeChoice pulsesOnly;
        searchPulses(model, target, pulsesOnly);
        tryChoice(state, model, coarseLag, peakLimit, pulsesOnly, kept);
    }
    state = kept.state;
    choice = kept.choice;
    std::copy(kept.decoded, kept.decoded + N, decoded);

    double error = 0.0;
    for (int n = 0; n < N; ++n)
        error += (input[n] - decoded[n]) * (input[n] - decoded[n]);
    return error;
}

void setSubframe(FrameParameters& frame, int q, const SubframeChoice& choice) {
    frame.ltpCode[size_t(q)] = uint8_t(choice.ltpCode);
    frame.pulseLevels[size_t(q)] = choice.pulseLevels;
    frame.pulsePositions[size_t(q)] = choice.pulsePositions;
    frame.pulseScale[size_t(q)] = uint8_t(choice.pulseScale);
}

} // namespace truespeech
