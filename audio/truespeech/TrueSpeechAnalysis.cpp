#include "audio/truespeech/TrueSpeechAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace truespeech {

namespace {

// Conditioning of the autocorrelation. The decoder's post-filter sharpens
// every formant of the filter it is sent; filters with broader formants
// (a wide lag window, a noise floor of 1.5 %) decode nearer the input: on
// the speech set 0.35 dB more than the usual 60 Hz and 0.01 %.
constexpr double kWhiteNoiseCorrection = 1.015;
constexpr double kLagWindowHz = 160.0;
constexpr double kMaxReflection = 0.999;
constexpr double kQ12Limit = 8.0; // the decoder's Q12 coefficients wrap beyond this

std::array<double, kOrder + 1> autocorrelation(const double* samples, int count) {
    static thread_local std::vector<double> window;
    if (int(window.size()) != count) {
        window.resize(size_t(count));
        for (int n = 0; n < count; ++n)
            window[size_t(n)] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / (count - 1));
    }
    std::vector<double> windowed(size_t(count), 0.0);
    for (int n = 0; n < count; ++n)
        windowed[size_t(n)] = samples[n] * window[size_t(n)];
    // Every lag's sum runs over the samples in order; all lags are summed
    // in one pass over the samples.
    std::array<double, kOrder + 1> r{};
    for (int n = 0; n < std::min(count, kOrder); ++n)
        for (int lag = 0; lag <= n; ++lag)
            r[size_t(lag)] += windowed[size_t(n)] * windowed[size_t(n - lag)];
    for (int n = kOrder; n < count; ++n)
        for (int lag = 0; lag <= kOrder; ++lag)
            r[size_t(lag)] += windowed[size_t(n)] * windowed[size_t(n - lag)];
    r[0] *= kWhiteNoiseCorrection;
    for (int lag = 1; lag <= kOrder; ++lag) {
        double x = 2.0 * std::numbers::pi * kLagWindowHz * lag / 8000.0;
        r[size_t(lag)] *= std::exp(-0.5 * x * x);
    }
    return r;
}

// The step-up in floating point: false when any stage leaves the range the
// decoder's Q12 integers can hold.
bool stepUpFits(const std::array<int16_t, kOrder>& k) {
    std::array<double, kOrder> p{};
    for (int i = 0; i < kOrder; ++i) {
        std::array<double, kOrder> previous = p;
        double ki = k[size_t(i)] / 32768.0;
        for (int j = 0; j < i; ++j) {
            p[size_t(j)] = previous[size_t(j)] + ki * previous[size_t(i - 1 - j)];
            if (std::abs(p[size_t(j)]) >= kQ12Limit)
                return false;
        }
        p[size_t(i)] = -ki / 8.0;
    }
    return true;
}

int nearestEntry(int i, double value) {
    const int16_t* book = kReflectionCodebooks[size_t(i)];
    int best = 0;
    for (int e = 1; e < kReflectionCodebookSizes[size_t(i)]; ++e)
        if (std::abs(book[e] / 32768.0 - value) < std::abs(book[best] / 32768.0 - value))
            best = e;
    return best;
}

// One codebook step toward the entry of smallest magnitude; false when
// already there.
bool stepTowardZero(int i, uint8_t& index) {
    int target = nearestEntry(i, 0.0);
    if (index == target)
        return false;
    index = uint8_t(index > target ? index - 1 : index + 1);
    return true;
}

} // namespace

LinearPrediction analyseWindow(const double* samples, int count) {
    LinearPrediction lp;
    const auto r = autocorrelation(samples, count);
    if (r[0] <= 0.0)
        return lp;
    double error = r[0];
    std::array<double, kOrder> a{};
    for (int i = 0; i < kOrder; ++i) {
        double acc = r[size_t(i + 1)];
        for (int j = 0; j < i; ++j)
            acc += a[size_t(j)] * r[size_t(i - j)];
        double k = std::clamp(-acc / error, -kMaxReflection, kMaxReflection);
        std::array<double, kOrder> previous = a;
        for (int j = 0; j < i; ++j)
            a[size_t(j)] = previous[size_t(j)] + k * previous[size_t(i - 1 - j)];
        a[size_t(i)] = k;
        lp.reflection[size_t(i)] = k;
        error *= 1.0 - k * k;
    }
    lp.a = a;
    return lp;
}

std::array<uint8_t, kOrder> quantiseReflection(const std::array<double, kOrder>& reflection) {
    std::array<uint8_t, kOrder> index{};
    for (int i = 0; i < kOrder; ++i)
        index[size_t(i)] = uint8_t(nearestEntry(i, reflection[size_t(i)]));
    for (;;) {
        std::array<int16_t, kOrder> k{};
        for (int i = 0; i < kOrder; ++i)
            k[size_t(i)] = kReflectionCodebooks[size_t(i)][index[size_t(i)]];
        if (stepUpFits(k))
            break;
        bool moved = false;
        for (int i = kOrder - 1; i >= 0 && !moved; --i)
            moved = stepTowardZero(i, index[size_t(i)]);
        if (!moved)
            break;
    }
    return index;
}

namespace {

// The normalised correlation of `residual[0..count)` with its past at
// every lag minLag..maxLag (score[lag - minLag]), 0 where it is not
// positive; false for a count beyond half a frame or a maxLag beyond
// kLtpMaxLag (its buffers are sized for those).
bool pitchScores(const double* residual, int count, int minLag, int maxLag, double* score) {
    // Correlations of every lag at once, one residual sample at a time: the
    // inner loop then runs over contiguous memory (a reversed copy of the
    // past) and the compiler can vectorise it.
    const int lags = maxLag - minLag + 1;
    constexpr int kMaxCount = 2 * kSubframeSamples;
    if (count > kMaxCount || maxLag > kLtpMaxLag)
        return false;
    std::array<float, kMaxCount + kLtpMaxLag> reversed; // reversed[k] = residual[count - 1 - k]
    for (int k = 0; k < count + maxLag; ++k)
        reversed[size_t(k)] = float(residual[count - 1 - k]);
    std::array<float, kLtpMaxLag + 1> correlation{};
    int n = 0;
    // Four residual samples per pass over the correlations, added one after
    // the other as in the single-sample passes that finish the count.
    for (; n + 3 < count; n += 4) {
        const float x0 = float(residual[n]), x1 = float(residual[n + 1]), x2 = float(residual[n + 2]),
                    x3 = float(residual[n + 3]);
        // residual[n - lag] = reversed[count - 1 - n + lag]
        const float* past = reversed.data() + (count - 1 - n + minLag);
        for (int i = 0; i < lags; ++i) {
            float c = correlation[size_t(i)];
            c += x0 * past[i];
            c += x1 * past[i - 1];
            c += x2 * past[i - 2];
            c += x3 * past[i - 3];
            correlation[size_t(i)] = c;
        }
    }
    for (; n < count; ++n) {
        const float x = float(residual[n]);
        const float* past = reversed.data() + (count - 1 - n + minLag);
        for (int i = 0; i < lags; ++i)
            correlation[size_t(i)] += x * past[i];
    }
    double energy = 0.0; // of the lagged window, slid one sample per lag
    for (int n = 0; n < count; ++n)
        energy += residual[n - minLag] * residual[n - minLag];
    for (int lag = minLag; lag <= maxLag; ++lag) {
        if (lag > minLag)
            energy += residual[-lag] * residual[-lag] - residual[count - lag] * residual[count - lag];
        const double c = correlation[size_t(lag - minLag)];
        score[lag - minLag] = c <= 0.0 || energy <= 1e-9 ? 0.0 : c * c / energy;
    }
    return true;
}

} // namespace

PitchPeaks openLoopPitchPeaks(const double* residual, int count, int minLag, int maxLag, int peaks) {
    PitchPeaks result;
    std::array<double, kLtpMaxLag + 1> score{};
    if (!pitchScores(residual, count, minLag, maxLag, score.data()))
        return result;
    peaks = std::clamp(peaks, 0, PitchPeaks::kMax);
    if (peaks == 0)
        return result;
    auto& kept = result.score;
    const int last = maxLag - minLag;
    for (int i = 0; i <= last; ++i) {
        const double s = score[size_t(i)];
        const bool peak = s > 0.0 && (i == 0 || s > score[size_t(i - 1)]) && (i == last || s >= score[size_t(i + 1)]);
        if (!peak || (result.count == peaks && !(s > kept[size_t(peaks - 1)])))
            continue;
        int k = result.count < peaks ? result.count++ : peaks - 1;
        for (; k > 0 && s > kept[size_t(k - 1)]; --k) {
            kept[size_t(k)] = kept[size_t(k - 1)];
            result.lag[size_t(k)] = result.lag[size_t(k - 1)];
        }
        kept[size_t(k)] = s;
        result.lag[size_t(k)] = minLag + i;
    }
    return result;
}

} // namespace truespeech
