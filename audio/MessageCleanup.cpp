#include "audio/MessageCleanup.h"

#include "audio/UDSWaveFormat.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"
#include "audio/WaveFileConversion.h"

#include <ebur128.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace {

// ---- Speech detection -------------------------------------------------------
//
// An energy detector over 10 ms frames, each against the quietest and the
// loudest frames of the same take. The speex preprocessor's VAD measured far
// worse on speech in room tone (five voices, room tone at -45 and -35 dBFS
// peak): it has not learnt the noise yet at the start of a take and calls
// everything speech from the first frame, so its trimmed length was 1.8 to
// 3.5 s too long, where this detector's was within -0.07 to +0.13 s.

constexpr int AnalysisFrameMs = 10;
// Speech is this far above the take's quiet frames...
constexpr double SpeechAboveFloorDb = 9.0;
// ...and not more than this below its loud frames (which keeps a take of
// digital silence between words from treating dither as speech).
constexpr double SpeechBelowLoudDb = 40.0;
// Loud bursts shorter than this are a key's click or a knock, not speech.
constexpr int ShortestSpeechMs = 80;
// Pauses shorter than this belong to the speech around them.
constexpr int LongestPauseMs = 300;

double PercentileOf(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    const auto index = static_cast<size_t>(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

// The level of each analysis frame in dBFS, all channels together.
std::vector<double> FrameLevelsDb(const PcmSamples& take, uint64_t frameLength) {
    std::vector<double> levels;
    const uint64_t frames = take.frames();
    for (uint64_t start = 0; start < frames; start += frameLength) {
        const uint64_t end = std::min(frames, start + frameLength);
        double energy = 0;
        for (uint64_t i = start * take.channels; i < end * take.channels; ++i)
            energy += double(take.samples[i]) * take.samples[i];
        const double mean = energy / double((end - start) * take.channels) / (32768.0 * 32768.0);
        levels.push_back(10.0 * std::log10(mean + 1e-12));
    }
    return levels;
}

// Runs of frames [first, last + 1) where the level says speech, pauses
// shorter than LongestPauseMs bridged.
std::vector<FrameRange> LoudRuns(const std::vector<double>& levels) {
    const double floor = PercentileOf(levels, 0.10);
    const double loud = PercentileOf(levels, 0.95);
    const double threshold = std::max(floor + SpeechAboveFloorDb, loud - SpeechBelowLoudDb);
    const uint64_t longestPause = LongestPauseMs / AnalysisFrameMs;
    std::vector<FrameRange> runs;
    for (uint64_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= threshold)
            continue;
        if (!runs.empty() && i - runs.back().end < longestPause)
            runs.back().end = i + 1;
        else
            runs.push_back({i, i + 1});
    }
    return runs;
}

} // namespace

FrameRange FindSpeech(const PcmSamples& take) {
    const uint64_t frames = take.frames();
    const FrameRange whole{0, frames};
    const uint64_t frameLength = std::max<uint64_t>(1, take.rate * AnalysisFrameMs / 1000);
    if (frames == 0)
        return whole;
    std::vector<FrameRange> runs = LoudRuns(FrameLevelsDb(take, frameLength));
    // A click stays outside the handles even when it lies closer to the
    // speech than the handle's length.
    uint64_t clickBefore = 0;
    uint64_t clickAfter = frames;
    std::vector<FrameRange> speech;
    for (const FrameRange& run : runs) {
        if (run.length() * AnalysisFrameMs >= uint64_t(ShortestSpeechMs)) {
            speech.push_back(run);
            clickAfter = frames; // only a click after the last speech counts
        } else if (speech.empty()) {
            clickBefore = run.end * frameLength;
        } else {
            clickAfter = std::min(clickAfter, run.begin * frameLength);
        }
    }
    if (speech.empty())
        return whole;
    const uint64_t handle = uint64_t(take.rate) * SpeechHandleMs / 1000;
    const uint64_t first = speech.front().begin * frameLength;
    const uint64_t last = std::min(frames, speech.back().end * frameLength);
    FrameRange range;
    range.begin = std::max(first > handle ? first - handle : 0, std::min(clickBefore, first));
    range.end = std::min({frames, last + handle, std::max(clickAfter, last)});
    return range;
}

namespace {

// ---- Noise suppression ------------------------------------------------------

constexpr int DenoiseFrameMs = 20;

// One strength of the noise reduction: the most the suppressor takes off
// the noise, and the corner of a high-pass filter before it. The filter
// takes the rumble of fans and traffic that the suppressor leaves: on
// steady brown noise alone the suppressor stops near 16 dB whatever it is
// allowed, and the filter below the voice's fundamental adds about 10 dB.
struct DenoiseStep {
    int suppressionDb;
    double highPassHz;
};
constexpr DenoiseStep DenoiseSteps[CleanupOptions::MaxDenoise + 1] = {{0, 0}, {-15, 60}, {-30, 100}, {-45, 150}};

// A second-order Butterworth high-pass run forwards, then backwards over
// the channel: the message is whole before it is sent, so the filter can
// have no phase shift, which would otherwise smear the voice's fundamental.
void HighPass(std::vector<spx_int16_t>& signal, double cornerHz, uint32_t rate) {
    const double w0 = 2 * M_PI * cornerHz / rate;
    const double alpha = std::sin(w0) / (2 * M_SQRT1_2);
    const double c = std::cos(w0);
    const double a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0;
    const double a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<double> values(signal.begin(), signal.end());
    const auto pass = [&](auto first, auto last) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto it = first; it != last; ++it) {
            const double x = *it;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            *it = y;
        }
    };
    pass(values.begin(), values.end());
    pass(values.rbegin(), values.rend());
    std::transform(values.begin(), values.end(), signal.begin(),
                   [](double v) { return static_cast<spx_int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); });
}

// Suppresses the noise of one channel, learnt from the channel itself. The
// suppressor gives each frame back one frame late (it overlaps each frame
// with the one before), so the channel is fed a frame of silence more and
// read from its second frame on: the message keeps its timing.
void DenoiseChannel(PcmSamples& take, uint16_t channel, int strength) {
    const auto frameLength = uint64_t(std::max<int>(1, int(take.rate) * DenoiseFrameMs / 1000));
    SpeexPreprocessState* state = speex_preprocess_state_init(int(frameLength), int(take.rate));
    const DenoiseStep& step = DenoiseSteps[strength];
    int on = 1, off = 0, suppression = step.suppressionDb;
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppression);
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    const uint64_t frames = take.frames();
    const uint64_t padded = (frames / frameLength + 2) * frameLength;
    std::vector<spx_int16_t> signal(padded, 0);
    for (uint64_t i = 0; i < frames; ++i)
        signal[i] = take.samples[i * take.channels + channel];
    HighPass(signal, step.highPassHz, take.rate);
    for (uint64_t start = 0; start < padded; start += frameLength)
        speex_preprocess_run(state, signal.data() + start);
    speex_preprocess_state_destroy(state);
    for (uint64_t i = 0; i < frames; ++i)
        take.samples[i * take.channels + channel] = signal[i + frameLength];
}

void Denoise(PcmSamples& take, int strength) {
    if (strength <= 0)
        return;
    strength = std::min(strength, CleanupOptions::MaxDenoise);
    for (uint16_t channel = 0; channel < take.channels; ++channel)
        DenoiseChannel(take, channel, strength);
}

// ---- Level ------------------------------------------------------------------

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

// Integrated loudness (LUFS) and true peak (linear, all channels) of PCM
// given as floats on the 16-bit scale; nothing for a silent take.
struct Loudness {
    std::optional<double> integratedLufs;
    double truePeak = 0;
};

Loudness MeasureLoudness(const std::vector<float>& samples, uint16_t channels, uint32_t rate) {
    Loudness result;
    ebur128_state* state = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (state == nullptr)
        return result;
    std::vector<float> scaled(samples.size());
    std::transform(samples.begin(), samples.end(), scaled.begin(), [](float s) { return s / 32768.0f; });
    ebur128_add_frames_float(state, scaled.data(), scaled.size() / channels);
    double lufs = 0;
    if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        result.integratedLufs = lufs;
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(state, c, &peak) == EBUR128_SUCCESS)
            result.truePeak = std::max(result.truePeak, peak);
    }
    ebur128_destroy(&state);
    return result;
}

// The minimum of `values` over [i - radius, i + radius] at every i.
std::vector<double> WindowMinimum(const std::vector<double>& values, size_t radius) {
    std::vector<double> result(values.size());
    std::deque<size_t> candidates; // indices of increasing values
    size_t next = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        for (; next < values.size() && next <= i + radius; ++next) {
            while (!candidates.empty() && values[candidates.back()] >= values[next])
                candidates.pop_back();
            candidates.push_back(next);
        }
        while (candidates.front() + radius < i)
            candidates.pop_front();
        result[i] = values[candidates.front()];
    }
    return result;
}

// The mean of `values` over [i - radius, i + radius] (clamped) at every i.
std::vector<double> WindowMean(const std::vector<double>& values, size_t radius) {
    std::vector<double> result(values.size());
    std::vector<double> sums(values.size() + 1, 0.0);
    for (size_t i = 0; i < values.size(); ++i)
        sums[i + 1] = sums[i] + values[i];
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t from = i > radius ? i - radius : 0;
        const size_t to = std::min(values.size(), i + radius + 1);
        result[i] = (sums[to] - sums[from]) / double(to - from);
    }
    return result;
}

// Every codec of the program takes some loudness off speech, most of it from
// the upper band that the loudness weighting counts most (measured by
// ffmpeg's ebur128 on espeak-ng speech: TrueSpeech 0.4-0.5 dB, GSM 6.10
// 0.9, Opus 0.6, MP3 0.4-0.6). The level aims this much above the target
// so that the saved message, not the PCM before it, lands on it.
constexpr double CodecLossDb = 0.6;

constexpr int LimiterRadiusMs = 5;
// The limiter holds sample peaks a decibel below the true-peak ceiling: the
// decoders of the codecs overshoot the peaks they were given (Opus by up to
// 0.9 dB on speech limited at -1.5 dBFS), and a decoded sample must not clip.
// The true peak is checked after it.
constexpr double LimiterCeilingDb = level_targets::TruePeakCeilingDb - 1.0;

// Turns the loudest peaks down so that no sample exceeds the ceiling: the
// gain each frame needs, its minimum over the neighbouring frames, then that
// minimum smoothed. Each smoothed gain averages minima that all include the
// frame's own need, so no frame ends above the ceiling, and the gain moves
// over about twice the radius instead of jumping.
void LimitPeaks(std::vector<float>& samples, uint16_t channels, uint32_t rate) {
    const double ceiling = 32768.0 * DbToGain(LimiterCeilingDb);
    const size_t frames = samples.size() / channels;
    std::vector<double> need(frames, 1.0);
    bool limited = false;
    for (size_t f = 0; f < frames; ++f) {
        float peak = 0;
        for (uint16_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(samples[f * channels + c]));
        if (peak > ceiling) {
            need[f] = ceiling / peak;
            limited = true;
        }
    }
    if (!limited)
        return;
    const size_t radius = std::max<size_t>(1, size_t(rate) * LimiterRadiusMs / 1000);
    const std::vector<double> gain = WindowMean(WindowMinimum(need, radius), radius);
    for (size_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
            samples[f * channels + c] = float(samples[f * channels + c] * gain[f]);
}

void Scale(std::vector<float>& samples, double gain) {
    for (float& s : samples)
        s = float(s * gain);
}

void EvenLevel(std::vector<float>& samples, uint16_t channels, uint32_t rate) {
    const Loudness before = MeasureLoudness(samples, channels, rate);
    if (!before.integratedLufs)
        return;
    const double gainDb =
        std::min(level_targets::IntegratedLufs + CodecLossDb - *before.integratedLufs, level_targets::MaxGainDb);
    Scale(samples, DbToGain(gainDb));
    LimitPeaks(samples, channels, rate);
    // Peaks between the samples can still rise above the ceiling; the whole
    // message is then turned down by that much.
    const double peakDb = 20.0 * std::log10(MeasureLoudness(samples, channels, rate).truePeak + 1e-12);
    if (peakDb > level_targets::TruePeakCeilingDb)
        Scale(samples, DbToGain(level_targets::TruePeakCeilingDb - peakDb));
}

std::vector<float> ToFloat(const PcmSamples& take) { return {take.samples.begin(), take.samples.end()}; }

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(),
                   [](float s) { return static_cast<int16_t>(std::clamp(std::lround(s), -32768L, 32767L)); });
    return pcm;
}

PcmSamples Cut(const PcmSamples& take, FrameRange range) {
    range.end = std::min(range.end, take.frames());
    range.begin = std::min(range.begin, range.end);
    PcmSamples cut{{}, take.channels, take.rate};
    cut.samples.assign(take.samples.begin() + std::ptrdiff_t(range.begin * take.channels),
                       take.samples.begin() + std::ptrdiff_t(range.end * take.channels));
    return cut;
}

} // namespace

PcmSamples CleanTake(const PcmSamples& take, const CleanupOptions& options, const std::optional<FrameRange>& range) {
    if (take.channels == 0 || take.rate == 0)
        return take;
    FrameRange kept{0, take.frames()};
    if (range)
        kept = *range;
    else if (options.trim)
        kept = FindSpeech(take);
    PcmSamples cleaned = take;
    Denoise(cleaned, options.denoise);
    cleaned = Cut(cleaned, kept);
    if (options.level && !cleaned.samples.empty()) {
        std::vector<float> samples = ToFloat(cleaned);
        EvenLevel(samples, cleaned.channels, cleaned.rate);
        cleaned.samples = ToPcm16(samples);
    }
    return cleaned;
}

namespace {

// A writing stage that holds the whole take, because both the trim and the
// level need all of it before the first sample can go on; at Finish it
// cleans the take and writes it into the WAVE writer behind it.
class TDSCleanupWriteStream : public TDSStream {
public:
    TDSCleanupWriteStream(std::unique_ptr<TDSStream> destination, uint16_t channels, uint32_t rate,
                          const CleanupOptions& options, const std::optional<FrameRange>& range)
        : FDestination(std::move(destination)), FChannels(channels), FRate(rate), FOptions(options), FRange(range) {}
    const char* ClassName() const override { return "TDSCleanupWriteStream"; }

    TDSFormat* GetFormat() override { return FDestination->GetFormat(); }
    int32_t Write(const TDSArea& area) override {
        const uint8_t* bytes = AreaBytes(area);
        FBytes.insert(FBytes.end(), bytes, bytes + area.Size);
        return int32_t(area.Size);
    }
    bool Finish() override {
        PcmSamples take{std::vector<int16_t>(FBytes.size() / 2), FChannels, FRate};
        for (size_t i = 0; i < take.samples.size(); ++i)
            take.samples[i] = int16_t(FBytes[2 * i] | (FBytes[2 * i + 1] << 8));
        FBytes = {};
        const PcmSamples cleaned = CleanTake(take, FOptions, FRange);
        std::vector<uint8_t> out(cleaned.samples.size() * 2);
        for (size_t i = 0; i < cleaned.samples.size(); ++i) {
            out[2 * i] = uint8_t(uint16_t(cleaned.samples[i]) & 0xff);
            out[2 * i + 1] = uint8_t(uint16_t(cleaned.samples[i]) >> 8);
        }
        bool written = true;
        for (size_t done = 0; written && done < out.size(); done += CopyBufferSize) {
            const auto size = uint32_t(std::min<size_t>(CopyBufferSize, out.size() - done));
            written = FDestination->Write(MakeMemoryArea(out.data() + done, size)) == int32_t(size);
        }
        return FDestination->Finish() && written;
    }

private:
    static constexpr uint32_t CopyBufferSize = 8192;
    std::unique_ptr<TDSStream> FDestination;
    uint16_t FChannels;
    uint32_t FRate;
    CleanupOptions FOptions;
    std::optional<FrameRange> FRange;
    std::vector<uint8_t> FBytes;
};

} // namespace

bool CleanWaveFile(const std::string& input, const std::string& output, const CleanupOptions& options,
                   std::string& error, const std::optional<FrameRange>& range) {
    // 16-bit PCM of the input's own rate and channels.
    TDSWaveFormat pcm;
    pcm.SetFormatTag(WaveFormatRecord::TagPCM).SetBitsPerSample(16);
    return WriteConvertedFile(
        input, output, {&pcm},
        [&](TDSWaveStreamFactory& factory, TDSTStream& bytes, TDSStream& source) -> std::unique_ptr<TDSStream> {
            auto* format = dynamic_cast<TDSWaveStreamFormat*>(source.GetFormat());
            if (format == nullptr)
                return nullptr;
            factory.Reset();
            std::unique_ptr<TDSStream> writer = factory.OpenWriteStream(bytes, *format);
            if (!writer)
                return nullptr;
            const TDSWaveFormat& wave = format->WaveFormat();
            return std::make_unique<TDSCleanupWriteStream>(std::move(writer), wave.GetChannels(),
                                                           wave.GetSamplesPerSec(), options, range);
        },
        error);
}
