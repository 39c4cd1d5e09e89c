#pragma once
// Measures how well a codec kept a speech signal: the delay of the decoded
// signal behind the reference, then the overall and the segmental SNR of the
// aligned signals. Header-only, shared by the codec tests and benchmarks
// (the GSM 6.10 and TrueSpeech tests use it the same way).
//
// Definitions:
//  - delay: the lag D, |D| <= maxLag, that maximises the normalised
//    cross-correlation  sum ref(n)*dec(n+D) / sqrt(sum dec(n+D)^2);
//  - segmental SNR: non-overlapping frames (240 samples = 30 ms at 8000 Hz);
//    frames whose reference energy lies more than 40 dB below the loudest
//    frame are skipped; each frame's 10*log10(sum ref^2 / sum (ref-dec)^2)
//    is clamped to [-10, +35] dB; the figure is the mean over the frames used.
//
// Use speech for the delay search: a periodic tone makes the correlation
// peak ambiguous (pass maxLag 0 when the delay is known to be 0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace speech_quality {

struct Quality {
    int delay = 0;             // samples the decoded signal lags the reference
    double overallSnrDb = 0;   // over the whole aligned signal
    double segmentalSnrDb = 0; // mean over the frames used
    int framesUsed = 0;
    int framesTotal = 0;
};

// The 16-bit samples of a WAVE file's "data" chunk (mono PCM expected), or
// of a raw little-endian file when it does not start with "RIFF". Empty when
// the file cannot be read.
inline std::vector<int16_t> LoadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    size_t length = bytes.size();
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        length = 0;
        size_t p = 12;
        while (p + 8 <= bytes.size()) {
            const uint32_t size =
                bytes[p + 4] | (bytes[p + 5] << 8) | (bytes[p + 6] << 16) | (static_cast<uint32_t>(bytes[p + 7]) << 24);
            if (std::memcmp(bytes.data() + p, "data", 4) == 0) {
                start = p + 8;
                length = std::min<size_t>(size, bytes.size() - start);
                break;
            }
            p += 8 + size + (size & 1);
        }
    }
    std::vector<int16_t> samples(length / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[start + 2 * i] | (bytes[start + 2 * i + 1] << 8));
    return samples;
}

inline int FindDelay(const std::vector<int16_t>& ref, const std::vector<int16_t>& dec, int maxLag) {
    double best = -std::numeric_limits<double>::infinity();
    int bestLag = 0;
    for (int d = -maxLag; d <= maxLag; ++d) {
        const size_t refStart = d < 0 ? static_cast<size_t>(-d) : 0;
        const size_t decStart = d > 0 ? static_cast<size_t>(d) : 0;
        if (refStart >= ref.size() || decStart >= dec.size())
            continue;
        const size_t n = std::min(ref.size() - refStart, dec.size() - decStart);
        double cross = 0;
        double energy = 1e-9;
        for (size_t i = 0; i < n; ++i) {
            const double r = ref[refStart + i];
            const double t = dec[decStart + i];
            cross += r * t;
            energy += t * t;
        }
        const double score = cross / std::sqrt(energy);
        if (score > best) {
            best = score;
            bestLag = d;
        }
    }
    return bestLag;
}

// The normalised correlation of the two signals, dec shifted by lag
// samples (a FindDelay result): 1 for the same shape at any loudness.
inline double Correlation(const std::vector<int16_t>& ref, const std::vector<int16_t>& dec, int lag) {
    double cross = 0, refEnergy = 0, decEnergy = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const long j = static_cast<long>(i) + lag;
        if (j < 0 || j >= static_cast<long>(dec.size()))
            continue;
        cross += double(ref[i]) * dec[j];
        refEnergy += double(ref[i]) * ref[i];
        decEnergy += double(dec[j]) * dec[j];
    }
    return refEnergy > 0 && decEnergy > 0 ? cross / std::sqrt(refEnergy * decEnergy) : 0;
}

inline Quality Measure(const std::vector<int16_t>& ref, const std::vector<int16_t>& dec, int maxLag = 400,
                       int frame = 240) {
    Quality q;
    q.delay = FindDelay(ref, dec, maxLag);
    const size_t refStart = q.delay < 0 ? static_cast<size_t>(-q.delay) : 0;
    const size_t decStart = q.delay > 0 ? static_cast<size_t>(q.delay) : 0;
    if (refStart >= ref.size() || decStart >= dec.size())
        return q;
    const size_t n = std::min(ref.size() - refStart, dec.size() - decStart);
    auto r = [&](size_t i) { return static_cast<double>(ref[refStart + i]); };
    auto t = [&](size_t i) { return static_cast<double>(dec[decStart + i]); };

    double signal = 0;
    double error = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += r(i) * r(i);
        error += (r(i) - t(i)) * (r(i) - t(i));
    }
    q.overallSnrDb = error > 0 ? 10 * std::log10(signal / error) : std::numeric_limits<double>::infinity();

    struct FrameEnergy {
        double signal, error;
    };
    std::vector<FrameEnergy> frames;
    for (size_t i = 0; i + frame <= n; i += frame) {
        FrameEnergy e{0, 0};
        for (size_t k = i; k < i + frame; ++k) {
            e.signal += r(k) * r(k);
            e.error += (r(k) - t(k)) * (r(k) - t(k));
        }
        frames.push_back(e);
    }
    q.framesTotal = static_cast<int>(frames.size());
    double loudest = 0;
    for (const auto& e : frames)
        loudest = std::max(loudest, e.signal);
    double sum = 0;
    for (const auto& e : frames) {
        if (e.signal == 0 || e.signal <= loudest * 1e-4)
            continue;
        const double s = e.error == 0 ? 35.0 : 10 * std::log10(e.signal / e.error);
        sum += std::clamp(s, -10.0, 35.0);
        ++q.framesUsed;
    }
    q.segmentalSnrDb = q.framesUsed > 0 ? sum / q.framesUsed : std::nan("");
    return q;
}

} // namespace speech_quality
