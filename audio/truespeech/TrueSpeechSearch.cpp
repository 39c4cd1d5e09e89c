#include "audio/truespeech/TrueSpeechSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace truespeech {

namespace {

constexpr int N = kSubframeSamples;
constexpr int kFirstHalfPulses = 3;
constexpr int kSecondHalfPulses = 4;
constexpr int kDescentRounds = 2;
constexpr int kScaleRowsTried = 1; // on each side of the likely pulse scale row
constexpr int kExtraRefined = 3; // LTP codes scored exactly beyond those kept

using Signal = std::array<double, N>;

// y = h * u (zero state).
void convolve(const Signal& h, const double* u, double* y)
{
    for (int n = 0; n < N; ++n) {
        double acc = 0.0;
        for (int m = 0; m <= n; ++m)
            acc += h[size_t(m)] * u[n - m];
        y[n] = acc;
    }
}

double dot(const double* a, const double* b)
{
    double acc = 0.0;
    for (int n = 0; n < N; ++n)
        acc += a[n] * b[n];
    return acc;
}

void responseOf(const Coefficients& filter, int16_t k1, Signal& h)
{
    std::array<double, kOrder> synthesis{}, zeros{}, poles{};
    for (int j = 0; j < kOrder; ++j) {
        synthesis[size_t(j)] = filter[size_t(j)] / 4096.0;
        zeros[size_t(j)] = ((int32_t(filter[size_t(j)]) * kPostFilterZeroGamma[j]) >> 15) / 4096.0;
        poles[size_t(j)] = ((int32_t(filter[size_t(j)]) * kPostFilterPoleGamma[j]) >> 15) / 4096.0;
    }
    const double tilt = (int32_t(k1) - (int32_t(k1) >> 2)) / 65536.0;
    Signal y{}, w{};
    for (int n = 0; n < N; ++n) {
        double acc = n == 0 ? 1.0 : 0.0;
        for (int j = 0; j < kOrder && j < n; ++j)
            acc += synthesis[size_t(j)] * y[size_t(n - 1 - j)];
        y[size_t(n)] = acc;
    }
    for (int n = 0; n < N; ++n) {
        double z = y[size_t(n)];
        double acc = 0.0;
        for (int j = 0; j < kOrder && j < n; ++j) {
            z -= zeros[size_t(j)] * y[size_t(n - 1 - j)];
            acc += poles[size_t(j)] * w[size_t(n - 1 - j)];
        }
        w[size_t(n)] = z + acc;
        h[size_t(n)] = 0.875 * (w[size_t(n)] + (n > 0 ? tilt * w[size_t(n - 1)] : 0.0));
    }
}

// Output of the decoder's filters from their current state with no
// excitation.
void zeroInputResponse(const SynthesisState& state, const FilterModel& model, double* out)
{
    SynthesisState copy = state;
    int16_t silence[N] = {};
    int16_t synthesis[N];
    int16_t output[N];
    synthesise(copy.synthesisHistory, model.filter, silence, synthesis);
    postFilter(copy, model.filter, model.k1, synthesis, output);
    for (int n = 0; n < N; ++n)
        out[n] = output[n];
}

struct LtpCandidate {
    int code = kLtpNoPrediction;
    double error = 0.0;
    bool exact = true;
};

// Exact error of one LTP code: the decoder's prediction through the model.
double ltpError(const std::array<int32_t, kLtpMemory>& memory, const FilterModel& model, int coarseLag, int code,
                const double* target, double* filtered)
{
    int16_t prediction[N];
    ltpPrediction(memory, coarseLag, code, prediction);
    double v[N];
    for (int n = 0; n < N; ++n)
        v[n] = prediction[n];
    convolve(model.response, v, filtered);
    double error = 0.0;
    for (int n = 0; n < N; ++n)
        error += (target[n] - filtered[n]) * (target[n] - filtered[n]);
    return error;
}

// The memory segment that lies `distance` samples back, filtered by the
// model; where it would reach into the subframe itself it repeats with that
// period (an approximation of the prediction's self-extension, used only to
// rank the codes).
void filteredSegment(const FilterModel& model, const double* past, int distance, double* out)
{
    double u[N];
    for (int n = 0; n < N; ++n)
        u[n] = n < distance ? past[kLtpMemory - distance + n] : u[n - distance];
    convolve(model.response, u, out);
}

// The `keep` best LTP codes for the coarse lag. Each code's prediction is a
// pair of taps on two filtered memory segments, so every pair is scored from
// three correlations per lag; the best scores are then made exact with the
// decoder's own prediction.
std::vector<LtpCandidate> searchLtp(const SynthesisState& state, const FilterModel& model, int coarseLag,
                                    const double* target, int keep)
{
    const double energy = dot(target, target);
    std::vector<LtpCandidate> candidates;
    candidates.reserve(kLtpNoPrediction + 1);
    candidates.push_back({kLtpNoPrediction, energy, true});
    double past[kLtpMemory];
    for (int i = 0; i < kLtpMemory; ++i)
        past[i] = int16_t(state.ltpMemory[size_t(i)]);

    // Filtered segments for distances lowest .. lowest + 6; a segment that
    // lies wholly in the memory is the previous one shifted by a sample.
    const int lowest = coarseLag + kLtpLagOffset;
    constexpr int kSegments = 7;
    double segment[kSegments][N];
    double xs[kSegments];
    double ss[kSegments];
    double sNext[kSegments]; // <segment d, segment d + 1>
    for (int i = 0; i < kSegments; ++i) {
        const int distance = lowest + i;
        if (distance > kLtpMemory)
            break;
        if (i > 0 && distance - 1 >= N) {
            segment[i][0] = model.response[0] * past[kLtpMemory - distance];
            for (int n = 1; n < N; ++n)
                segment[i][n] = segment[i - 1][n - 1] + model.response[size_t(n)] * past[kLtpMemory - distance];
        } else {
            filteredSegment(model, past, distance, segment[i]);
        }
        xs[i] = dot(target, segment[i]);
        ss[i] = dot(segment[i], segment[i]);
        if (i > 0)
            sNext[i - 1] = dot(segment[i - 1], segment[i]);
    }
    for (int step = 0; step <= 5; ++step) {
        const int lag = lowest + step;
        if (lag > kLtpMaxLag)
            break;
        const int pairs = step < 5 ? kLtpTapPairs : 2;
        // tap 0 reads the segment one further back (step + 1), tap 1 this one.
        const double xf = xs[step + 1], xn = xs[step];
        const double ff = ss[step + 1], nn = ss[step], fn = sNext[step];
        for (int r = 0; r < pairs; ++r) {
            const double a = kLtpTaps[r][0] / 16384.0, b = kLtpTaps[r][1] / 16384.0;
            double error = energy - 2.0 * (a * xf + b * xn) + a * a * ff + 2.0 * a * b * fn + b * b * nn;
            candidates.push_back({step * kLtpTapPairs + r, error, false});
        }
    }
    auto byError = [](const LtpCandidate& a, const LtpCandidate& b) { return a.error < b.error; };
    const size_t refine = std::min(candidates.size(), size_t(keep + kExtraRefined));
    std::partial_sort(candidates.begin(), candidates.begin() + long(refine), candidates.end(), byError);
    candidates.resize(refine);
    double scratch[N];
    for (auto& c : candidates) {
        if (!c.exact) {
            c.error = ltpError(state.ltpMemory, model, coarseLag, c.code, target, scratch);
            c.exact = true;
        }
    }
    std::sort(candidates.begin(), candidates.end(), byError);
    candidates.resize(std::min(candidates.size(), size_t(keep)));
    return candidates;
}

// Solves the small symmetric positive definite system m g = b (Cholesky).
void solve(int size, const double m[7][7], const double* b, double* g)
{
    double l[7][7] = {};
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = m[i][j];
            for (int k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            if (i == j)
                l[i][i] = std::sqrt(std::max(s, 1e-9));
            else
                l[i][j] = s / l[j][j];
        }
    }
    double y[7];
    for (int i = 0; i < size; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= l[i][k] * y[k];
        y[i] = s / l[i][i];
    }
    for (int i = size - 1; i >= 0; --i) {
        double s = y[i];
        for (int k = i + 1; k < size; ++k)
            s -= l[k][i] * g[k];
        g[i] = s / l[i][i];
    }
}

struct PulseSet {
    int position[kPulsesPerSubframe] = {};
    double gain[kPulsesPerSubframe] = {};
};

// Greedy multipulse: one pulse at a time where the remaining correlation is
// strongest, re-optimising all amplitudes after each.
PulseSet placePulsesGreedily(const FilterModel& model, const double* backward)
{
    PulseSet set;
    bool used[N] = {};
    int inHalf[2] = {0, 0};
    const int room[2] = {kFirstHalfPulses, kSecondHalfPulses};
    double residual[N];
    std::copy(backward, backward + N, residual);
    double m[7][7];
    double b[7];
    for (int k = 0; k < kPulsesPerSubframe; ++k) {
        int best = -1;
        double bestScore = -1.0;
        for (int n = 0; n < N; ++n) {
            if (used[n] || inHalf[n / kHalfPositions] >= room[n / kHalfPositions])
                continue;
            double score = residual[n] * residual[n] / model.correlation[size_t(n)][size_t(n)];
            if (score > bestScore) {
                bestScore = score;
                best = n;
            }
        }
        used[best] = true;
        ++inHalf[best / kHalfPositions];
        set.position[k] = best;
        for (int i = 0; i <= k; ++i) {
            m[k][i] = m[i][k] = model.correlation[size_t(best)][size_t(set.position[i])];
        }
        b[k] = backward[best];
        solve(k + 1, m, b, set.gain);
        for (int n = 0; n < N; ++n) {
            double acc = backward[n];
            for (int i = 0; i <= k; ++i)
                acc -= model.correlation[size_t(n)][size_t(set.position[i])] * set.gain[i];
            residual[n] = acc;
        }
    }
    return set;
}

struct QuantisedPulses {
    int scale = 0;
    int code[kPulsesPerSubframe] = {};
    double error = std::numeric_limits<double>::infinity(); // relative to the unpulsed target
};

// Best level codes for one scale row: nearest levels, then coordinate
// descent on the model error.
QuantisedPulses quantiseRow(int scale, const PulseSet& set, const double m[7][7], const double* b)
{
    QuantisedPulses q;
    q.scale = scale;
    double level[4];
    for (int c = 0; c < 4; ++c)
        level[c] = kPulseLevels[scale][c];
    double a[kPulsesPerSubframe];
    for (int k = 0; k < kPulsesPerSubframe; ++k) {
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (std::abs(level[c] - set.gain[k]) < std::abs(level[best] - set.gain[k]))
                best = c;
        q.code[k] = best;
        a[k] = level[best];
    }
    double t[kPulsesPerSubframe]; // t = m a
    for (int i = 0; i < kPulsesPerSubframe; ++i) {
        t[i] = 0.0;
        for (int k = 0; k < kPulsesPerSubframe; ++k)
            t[i] += m[i][k] * a[k];
    }
    for (int round = 0; round < kDescentRounds; ++round) {
        bool changed = false;
        for (int k = 0; k < kPulsesPerSubframe; ++k) {
            int bestCode = q.code[k];
            double bestDelta = 0.0;
            for (int c = 0; c < 4; ++c) {
                double d = level[c] - a[k];
                double delta = -2.0 * d * b[k] + 2.0 * d * t[k] + d * d * m[k][k];
                if (delta < bestDelta - 1e-9) {
                    bestDelta = delta;
                    bestCode = c;
                }
            }
            if (bestCode != q.code[k]) {
                double d = level[bestCode] - a[k];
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
    double error = 0.0;
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        error += -2.0 * a[k] * b[k] + a[k] * t[k];
    q.error = error;
    return q;
}

// Encodes positions and level codes the way the decoder reads them.
void encodePulses(const PulseSet& set, const QuantisedPulses& q, SubframeChoice& choice)
{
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

// Chooses pulses for the target left after the prediction; returns the
// model's squared error with them.
double searchPulses(const FilterModel& model, const double* target, SubframeChoice& choice)
{
    double backward[N];
    for (int n = 0; n < N; ++n) {
        double acc = 0.0;
        for (int i = n; i < N; ++i)
            acc += target[i] * model.response[size_t(i - n)];
        backward[n] = acc;
    }
    const PulseSet set = placePulsesGreedily(model, backward);
    double m[7][7];
    double b[7];
    for (int i = 0; i < kPulsesPerSubframe; ++i) {
        b[i] = backward[set.position[i]];
        for (int k = 0; k < kPulsesPerSubframe; ++k)
            m[i][k] = model.correlation[size_t(set.position[i])][size_t(set.position[k])];
    }
    // Levels are +-G and +-3G: the row whose G is nearest half the mean
    // amplitude is the likely one; its neighbours are tried too.
    double mean = 0.0;
    for (int k = 0; k < kPulsesPerSubframe; ++k)
        mean += std::abs(set.gain[k]) / kPulsesPerSubframe;
    int centre = 0;
    for (int scale = 1; scale < kPulseScaleRows; ++scale)
        if (std::abs(std::log(kPulseLevels[scale][0] / (0.5 * mean + 1e-9))) <
            std::abs(std::log(kPulseLevels[centre][0] / (0.5 * mean + 1e-9))))
            centre = scale;
    QuantisedPulses best;
    for (int scale = std::max(0, centre - kScaleRowsTried); scale <= std::min(kPulseScaleRows - 1, centre + kScaleRowsTried); ++scale) {
        QuantisedPulses q = quantiseRow(scale, set, m, b);
        if (q.error < best.error)
            best = q;
    }
    encodePulses(set, best, choice);
    return dot(target, target) + best.error;
}

// True when the decoder's 16-bit excitation and predictor memory hold these
// parameters without wrapping (which would derail the following subframes).
bool fitsSixteenBits(const SynthesisState& state, int coarseLag, const SubframeChoice& choice)
{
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

} // namespace

FilterModel makeFilterModel(const Coefficients& filter, int16_t k1)
{
    FilterModel model;
    model.filter = filter;
    model.k1 = k1;
    responseOf(filter, k1, model.response);
    const auto& h = model.response;
    for (int d = 0; d < N; ++d) {
        double acc = 0.0;
        for (int i = N - 1 - d; i >= 0; --i) {
            const int j = i + d;
            acc += h[size_t(N - 1 - i)] * h[size_t(N - 1 - j)];
            model.correlation[size_t(i)][size_t(j)] = acc;
            model.correlation[size_t(j)][size_t(i)] = acc;
        }
    }
    return model;
}

void runSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, const SubframeChoice& choice,
                 int16_t* decoded)
{
    int16_t prediction[N], pulses[N], excitation[N], synthesis[N];
    ltpPrediction(state.ltpMemory, coarseLag, choice.ltpCode, prediction);
    placePulses(choice.pulseLevels, choice.pulsePositions, choice.pulseScale, pulses);
    excite(state.ltpMemory, prediction, pulses, excitation);
    synthesise(state.synthesisHistory, model.filter, excitation, synthesis);
    postFilter(state, model.filter, model.k1, synthesis, decoded);
}

double codeSubframe(SynthesisState& state, const FilterModel& model, int coarseLag, int ltpCandidates,
                    const double* input, SubframeChoice& choice, int16_t* decoded)
{
    double target[N];
    zeroInputResponse(state, model, target);
    for (int n = 0; n < N; ++n)
        target[n] = input[n] - target[n];

    struct Option {
        SubframeChoice choice;
        double error;
    };
    std::vector<Option> options;
    double filtered[N], remainder[N];
    for (const LtpCandidate& c : searchLtp(state, model, coarseLag, target, std::max(ltpCandidates, 1))) {
        Option option;
        option.choice.ltpCode = c.code;
        ltpError(state.ltpMemory, model, coarseLag, c.code, target, filtered);
        for (int n = 0; n < N; ++n)
            remainder[n] = target[n] - filtered[n];
        option.error = searchPulses(model, remainder, option.choice);
        options.push_back(option);
    }
    std::sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a.error < b.error; });
    choice = SubframeChoice{};
    bool found = false;
    for (const Option& option : options) {
        if (fitsSixteenBits(state, coarseLag, option.choice)) {
            choice = option.choice;
            found = true;
            break;
        }
    }
    if (!found)
        searchPulses(model, target, choice);

    runSubframe(state, model, coarseLag, choice, decoded);
    double error = 0.0;
    for (int n = 0; n < N; ++n)
        error += (input[n] - decoded[n]) * (input[n] - decoded[n]);
    return error;
}

void setSubframe(FrameParameters& frame, int q, const SubframeChoice& choice)
{
    frame.ltpCode[size_t(q)] = uint8_t(choice.ltpCode);
    frame.pulseLevels[size_t(q)] = choice.pulseLevels;
    frame.pulsePositions[size_t(q)] = choice.pulsePositions;
    frame.pulseScale[size_t(q)] = uint8_t(choice.pulseScale);
}

} // namespace truespeech
