// The TrueSpeech encoder: its files decoded by ffmpeg must equal its own
// local decode (encoder and decoder states never drift apart), must come
// near enough to the input speech, measured as segmental SNR over 30 ms
// frames after a delay search, and must never decode to a burst.

#include <gtest/gtest.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "audio/truespeech/TrueSpeechSearch.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"
#include "truespeech_test_support.h"

using namespace truespeech;
using namespace truespeech_test;

namespace {

struct Coded {
    std::vector<uint8_t> frames;
    std::vector<int16_t> localDecode; // what the encoder says any decoder outputs
};

// Codes a take frame by frame, looking ahead into the take, and keeps the
// local decode.
Coded codeTake(const std::vector<int16_t>& samples, const EncoderOptions& options = {}) {
    const size_t frameCount = (samples.size() + kFrameSamples - 1) / kFrameSamples;
    std::vector<int16_t> padded(samples);
    padded.resize(frameCount * kFrameSamples, 0);
    Coded coded;
    coded.frames.resize(frameCount * kFrameBytes);
    Encoder encoder(options);
    for (size_t i = 0; i < frameCount; ++i) {
        const size_t next = (i + 1) * kFrameSamples;
        const int lookahead =
            next < samples.size() ? int(std::min<size_t>(samples.size() - next, Encoder::kLookahead)) : 0;
        encoder.encodeFrame(padded.data() + i * kFrameSamples, lookahead > 0 ? samples.data() + next : nullptr,
                            lookahead, coded.frames.data() + i * kFrameBytes);
        coded.localDecode.insert(coded.localDecode.end(), encoder.decoded().begin(), encoder.decoded().end());
    }
    return coded;
}

std::vector<int16_t> ffmpegDecode(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& frames,
                                  size_t sampleCount) {
    const std::string wave = dir.file(name + ".wav");
    if (!writeBytes(wave, trueSpeechWave(frames, uint32_t(sampleCount))))
        return {};
    return decodeWithFfmpeg(wave, dir.file(name + ".raw"));
}

double rms(const int16_t* x, size_t n) {
    double e = 0.0;
    for (size_t i = 0; i < n; ++i)
        e += double(x[i]) * x[i];
    return std::sqrt(e / double(n));
}

std::vector<int16_t> tone(double hz, double amplitude, size_t n) {
    std::vector<int16_t> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = int16_t(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / 8000.0)));
    return x;
}

// A recording of speech whose onset at 0.34 s once made the encoder send a
// filter the decoder could not hold: a burst of clipped noise.
std::vector<int16_t> burstTake() {
    return speech_quality::LoadSamples(std::string(PARLORA_SOURCE_DIR) + "/tests/audio/data/truespeech-burst-take.wav");
}

std::vector<double> resample(const std::vector<double>& x, double fromRate, double toRate) {
    std::vector<double> y(size_t(std::ceil(double(x.size()) * toRate / fromRate)) + 16);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t done = 0;
    if (soxr_oneshot(fromRate, toRate, 1, x.data(), x.size(), nullptr, y.data(), y.size(), &done, &io, &quality,
                     nullptr) != nullptr)
        return {};
    y.resize(done);
    return y;
}

// Gaussian-like noise from the raw generator (a sum of twelve uniform
// values), so that it is the same with every standard library.
std::vector<double> lowNoise(size_t count, double rmsLevel, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> noise(count);
    for (double& n : noise) {
        double sum = 0.0;
        for (int i = 0; i < 12; ++i)
            sum += double(random()) / 4294967296.0;
        n = rmsLevel * (sum - 6.0);
    }
    return noise;
}

int peakOf(const std::vector<int16_t>& x) {
    int peak = 0;
    for (int16_t s : x)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Samples at the limit where the decoder saturates its output: clipped.
long clippedSamples(const std::vector<int16_t>& x) {
    constexpr int kDecoderLimit = 32766;
    return std::count_if(x.begin(), x.end(), [](int16_t s) { return std::abs(int(s)) >= kDecoderLimit; });
}

size_t peakIndex(const std::vector<int16_t>& x) {
    return size_t(std::max_element(x.begin(), x.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }) -
                  x.begin());
}

// One way a take reaches the encoder: recorded at some rate and resampled
// to 8000 Hz, brought to a peak level, carrying a DC offset and some noise.
struct TakeVariant {
    const char* name;
    int recordedRate = int(kSampleRate); // the codec's own rate: no resampling
    std::optional<double> peakDbfs{};    // none: the level it was recorded at
    double dcOffset = 0.0;
    double noiseRms = 0.0;
};

std::vector<int16_t> makeVariant(const std::vector<int16_t>& take, const TakeVariant& v) {
    std::vector<double> x(take.begin(), take.end());
    if (v.recordedRate != int(kSampleRate))
        x = resample(resample(x, kSampleRate, v.recordedRate), v.recordedRate, kSampleRate);
    if (v.peakDbfs) {
        double peak = 0.0;
        for (double s : x)
            peak = std::max(peak, std::abs(s));
        const double gain = peak > 0.0 ? 32767.0 * std::pow(10.0, *v.peakDbfs / 20.0) / peak : 0.0;
        for (double& s : x)
            s *= gain;
    }
    const std::vector<double> noise = lowNoise(x.size(), v.noiseRms, 34);
    std::vector<int16_t> samples(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        samples[i] = int16_t(std::clamp(std::lround(x[i] + v.dcOffset + noise[i]), -32768L, 32767L));
    return samples;
}

// FNV-1a over the coded bytes.
uint64_t fingerprint(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

// The speech set (five voices, one take over background noise), coded at
// the default search, with the best-scored of the open-loop pitch peaks, and
// with a second coarse lag picked by the closed-loop scoring of every lag.
// Each mean's floor lies 0.5 dB under what that search
// reaches, so that a search that loses quality fails here.
TEST(TrueSpeechEncoder, SpeechSetDecodedByFfmpegKeepsItsQuality) {
    struct Setting {
        const char* name;
        EncoderOptions options;
        double meanFloorDb;
    };
    const Setting settings[] = {
        {"default", EncoderOptions{}, 11.85},                                 // measured 12.35
        {"pitch peaks", EncoderOptions{.pitchPeaks = 3}, 12.03},              // measured 12.53
        {"two coarse lags", EncoderOptions{.coarseLagCandidates = 2}, 12.15}, // measured 12.66
    };
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::vector<SpeechTake> takes = SpeechSet(dir.folder());
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        double sum = 0.0;
        for (const SpeechTake& take : takes) {
            SCOPED_TRACE(take.name);
            const std::vector<int16_t>& speech = take.samples;
            ASSERT_GT(speech.size(), size_t(8000)) << "espeak-ng or sox failed";

            const Coded coded = codeTake(speech, setting.options);
            const std::vector<int16_t> decoded = ffmpegDecode(dir, "coded", coded.frames, speech.size());
            ASSERT_EQ(decoded.size(), (speech.size() + kFrameSamples - 1) / kFrameSamples * kFrameSamples);
            EXPECT_EQ(decoded, coded.localDecode) << "ffmpeg's decode differs from the encoder's own";
            EXPECT_EQ(decoded, decodeFrames(coded.frames)) << "ffmpeg's decode differs from our decoder's";

            const speech_quality::Quality q = speech_quality::Measure(speech, decoded);
            EXPECT_EQ(q.delay, 0);
            EXPECT_GT(q.segmentalSnrDb, 8.0);
            std::printf("%-15s %-9s segmental SNR %.2f dB, overall %.2f dB\n", setting.name, take.name.c_str(),
                        q.segmentalSnrDb, q.overallSnrDb);
            sum += q.segmentalSnrDb;
        }
        const double mean = sum / double(takes.size());
        std::printf("%s: mean segmental SNR %.2f dB\n", setting.name, mean);
        EXPECT_GE(mean, setting.meanFloorDb);
    }
}

// Signals far from speech: silence, loud noise that saturates the decoder's
// filters, a square wave at full scale, loud tones at both ends of the band. The encoder must keep its
// state in step with the decoder's through all of them, for every search
// setting.
TEST(TrueSpeechEncoder, LocalDecodeEqualsFfmpegOnHardSignalsForEverySearchSetting) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    std::vector<int16_t> signal(4000, 0);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> fullScale(-32768, 32767);
    for (int i = 0; i < 4000; ++i)
        signal.push_back(int16_t(fullScale(random)));
    for (int i = 0; i < 4000; ++i)
        signal.push_back(int16_t((i / 20) % 2 ? 32767 : -32768));
    // Tones switching between the ends of the band: filters near
    // instability, interpolated between very different spectra.
    for (double hz : {440.0, 3950.0, 60.0, 3999.0, 440.0}) {
        const std::vector<int16_t> sine = tone(hz, 30000.0, 1000);
        signal.insert(signal.end(), sine.begin(), sine.end());
    }
    for (int i = 0; i < 1000; ++i)
        signal.push_back(int16_t(i % 2 ? 32767 : -32768));

    const EncoderOptions settings[] = {
        EncoderOptions{},
        EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1, .chooseInterpolation = false},
        EncoderOptions{.pitchPeaks = 3},
        EncoderOptions{.coarseLagCandidates = 2, .ltpCandidates = 4, .chooseInterpolation = false},
        EncoderOptions{.coarseLagCandidates = 3, .ltpCandidates = 6, .chooseInterpolation = true, .pulseSearches = 2},
    };
    for (const EncoderOptions& options : settings) {
        SCOPED_TRACE(testing::Message() << options.coarseLagCandidates << " lags, " << options.ltpCandidates
                                        << " LTP codes, " << options.pulseSearches << " pulse searches, interpolation "
                                        << options.chooseInterpolation << ", pitch peaks " << options.pitchPeaks);
        const Coded coded = codeTake(signal, options);
        EXPECT_EQ(ffmpegDecode(dir, "hard", coded.frames, signal.size()), coded.localDecode);
        EXPECT_EQ(encodeTake(signal.data(), signal.size(), options), coded.frames);
    }
}

// The closed-loop scoring of the coarse lags, on a voiced sound as the
// decoder makes it: a pulse train with a steady period through a filter.
// The best-scored lag must reach the period or a multiple of it (each
// predicts a steady train as well), for periods across the range, those
// shorter than a subframe (the prediction repeats itself) included, from
// a past of three subframes of the train.
TEST(TrueSpeechEncoder, CoarseLagScoringFindsThePitchPeriod) {
    const std::array<uint8_t, kOrder> reflectionIndex = {24, 12, 8, 8, 8, 4, 4, 4};
    const FrameFilters filters = frameFilters(reflectionIndex, false, Coefficients{});
    FilterModel model;
    buildFilterModel(filters.subframe[2], filters.k1, model);
    for (const int period : {25, 40, 57, 80, 111, 140}) {
        SCOPED_TRACE(period);
        SynthesisState state;
        SynthesisState beforeInput;
        std::vector<double> input;
        for (int q = 0; q < 5; ++q) {
            int16_t pulses[kSubframeSamples] = {};
            for (int n = 0; n < kSubframeSamples; ++n)
                if ((q * kSubframeSamples + n) % period == 0)
                    pulses[n] = 3000;
            const int16_t noPrediction[kSubframeSamples] = {};
            int16_t excitation[kSubframeSamples], synthesis[kSubframeSamples], output[kSubframeSamples];
            if (q == 3)
                beforeInput = state;
            excite(state.ltpMemory, noPrediction, pulses, excitation);
            synthesise(state.synthesisHistory, model.filter, excitation, synthesis);
            postFilter(state, model.filter, model.k1, synthesis, output);
            if (q >= 3)
                input.insert(input.end(), output, output + kSubframeSamples);
        }
        const CoarseLagScores scores = scoreCoarseLags(beforeInput, model, model, input.data());
        const int best = int(std::min_element(scores.begin(), scores.end()) - scores.begin());
        bool reachesAMultiple = false;
        for (int lag = best + kLtpLagOffset; lag <= best + kLtpLagOffset + 5; ++lag)
            reachesAMultiple = reachesAMultiple || lag % period == 0;
        EXPECT_TRUE(reachesAMultiple) << "best coarse lag " << best << " reaches lags " << best + kLtpLagOffset
                                      << " to " << best + kLtpLagOffset + 5;

        // A few lags scored alone (both ends of the range among them) score
        // as they do among all; the others are left out.
        const int few[] = {0, std::max(best - 7, 1), best, kCoarseLags - 1};
        const CoarseLagScores fewScores = scoreCoarseLagsAt(beforeInput, model, model, input.data(), few, 4);
        for (const int lag : few)
            EXPECT_NEAR(fewScores[size_t(lag)], scores[size_t(lag)], 1e-4f * scores[size_t(lag)] + 1.0f) << lag;
        EXPECT_TRUE(std::isinf(fewScores[size_t(best + 1)]));
    }
}

// The open-loop pitch peaks of a pulse train (as a residual): the period
// and its multiples within the range, the lower first where they correlate
// equally well, and no more than asked.
TEST(TrueSpeechEncoder, OpenLoopPitchPeaksFindThePeriodAndItsMultiples) {
    constexpr int kCount = 2 * kSubframeSamples;
    constexpr int kAsked = 3;
    for (const int period : {23, 40, 57, 100}) {
        SCOPED_TRACE(period);
        std::vector<double> train(kLtpMaxLag + kCount, 0.0);
        for (size_t n = 0; n < train.size(); n += size_t(period))
            train[n] = 1000.0;
        const PitchPeaks peaks =
            openLoopPitchPeaks(train.data() + kLtpMaxLag, kCount, kLtpLagOffset, kLtpMaxLag, kAsked);
        const int multiples = std::min(kAsked, kLtpMaxLag / period);
        ASSERT_EQ(peaks.count, multiples);
        for (int i = 0; i < multiples; ++i)
            EXPECT_EQ(peaks.lag[size_t(i)], (i + 1) * period);
    }
    const std::vector<double> silence(kLtpMaxLag + kCount, 0.0);
    EXPECT_EQ(openLoopPitchPeaks(silence.data() + kLtpMaxLag, kCount, kLtpLagOffset, kLtpMaxLag, kAsked).count, 0);
}

// The bytes every search setting sends for a recorded take at its own
// level, a quarter of it and three times it (clipped). Work that only makes
// the search faster must leave them as they are; a change meant to alter
// the choices updates them together with its measured quality.
TEST(TrueSpeechEncoder, SearchSettingsSendTheirKnownBytes) {
    const std::vector<int16_t> take = burstTake();
    ASSERT_EQ(take.size(), size_t(4800)) << "the recording is missing";
    std::vector<int16_t> input(take);
    for (int16_t s : take)
        input.push_back(int16_t(s / 4));
    for (int16_t s : take)
        input.push_back(int16_t(std::clamp(3 * int(s), -32768, 32767)));
    struct Case {
        const char* name;
        EncoderOptions options;
        uint64_t fingerprint;
    };
    const Case cases[] = {
        {"one LTP code", EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1}, 0xb9f84fdca007066eull},
        {"default", EncoderOptions{}, 0xdfca710bda5cc9d0ull},
        {"pitch peaks", EncoderOptions{.pitchPeaks = 3}, 0x4f3cd8c0d37e9126ull},
        {"two lags", EncoderOptions{.coarseLagCandidates = 2}, 0x7e7ca3f8ff913b19ull},
        {"thorough",
         EncoderOptions{.coarseLagCandidates = 2, .ltpCandidates = 6, .chooseInterpolation = true, .pulseSearches = 2},
         0x989098010c4c7a61ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fingerprint(encodeTake(input.data(), input.size(), c.options)), c.fingerprint) << c.name;
}

TEST(TrueSpeechEncoder, SilenceStaysNearSilence) {
    const std::vector<int16_t> silence(8000, 0);
    const Coded coded = codeTake(silence);
    for (int16_t s : coded.localDecode)
        ASSERT_LE(std::abs(s), 8);
}

TEST(TrueSpeechEncoder, ATonePassesAtItsLevel) {
    struct Case {
        double hz;
        double amplitude;
    };
    for (const Case c : {Case{200.0, 3000.0}, Case{440.0, 8000.0}, Case{1000.0, 8000.0}, Case{2500.0, 4000.0}}) {
        const std::vector<int16_t> input = tone(c.hz, c.amplitude, 8000);
        const Coded coded = codeTake(input);
        // Skip the first 100 ms, while the filters settle.
        const double in = rms(input.data() + 800, 7200);
        const double out = rms(coded.localDecode.data() + 800, 7200);
        EXPECT_NEAR(20.0 * std::log10(out / in), 0.0, 1.5) << c.hz << " Hz";
    }
}

TEST(TrueSpeechEncoder, TakeLengthRoundsUpToWholeFrames) {
    struct Case {
        size_t samples;
        size_t frames;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{240, 1}, Case{241, 2}, Case{2400, 10}}) {
        const std::vector<int16_t> input = tone(300.0, 2000.0, c.samples);
        EXPECT_EQ(encodeTake(input.data(), input.size()).size(), c.frames * kFrameBytes) << c.samples;
    }
}

TEST(TrueSpeechEncoder, MissingLookaheadStillCodesTheFrame) {
    // The same frame coded with and without the samples after it: both are
    // valid frames that decode near the input.
    const std::vector<int16_t> input = tone(300.0, 6000.0, 2 * kFrameSamples + Encoder::kLookahead);
    for (int lookahead : {0, 20, Encoder::kLookahead}) {
        Encoder encoder;
        uint8_t frame[kFrameBytes];
        encoder.encodeFrame(input.data(), input.data() + kFrameSamples, Encoder::kLookahead, frame);
        encoder.encodeFrame(input.data() + kFrameSamples, input.data() + 2 * kFrameSamples, lookahead, frame);
        const double in = rms(input.data() + kFrameSamples, kFrameSamples);
        const double out = rms(encoder.decoded().data(), kFrameSamples);
        EXPECT_NEAR(20.0 * std::log10(out / in), 0.0, 2.0) << lookahead;
    }
}

// However the take reached the encoder, the decoded take never has a burst
// louder than twice the input's peak, nor one that clips where twice the
// peak lies beyond full scale: the encoder never sends parameters whose
// decoded output runs away.
TEST(TrueSpeechEncoder, DecodedPeakStaysWithinTwiceTheInputPeak) {
    const std::vector<int16_t> take = burstTake();
    ASSERT_EQ(take.size(), size_t(4800)) << "the recording is missing";
    const TakeVariant variants[] = {
        {.name = "as recorded"},
        {.name = "-30 dBFS", .peakDbfs = -30.0},
        {.name = "-24 dBFS", .peakDbfs = -24.0},
        {.name = "-18 dBFS", .peakDbfs = -18.0},
        {.name = "-12 dBFS", .peakDbfs = -12.0},
        {.name = "-9 dBFS", .peakDbfs = -9.0},
        {.name = "-6 dBFS", .peakDbfs = -6.0},
        {.name = "-3 dBFS", .peakDbfs = -3.0},
        {.name = "from 22050 Hz", .recordedRate = 22050},
        {.name = "from 44100 Hz", .recordedRate = 44100},
        {.name = "from 48000 Hz", .recordedRate = 48000},
        {.name = "from 22050 Hz at -3 dBFS", .recordedRate = 22050, .peakDbfs = -3.0},
        {.name = "from 44100 Hz at -18 dBFS", .recordedRate = 44100, .peakDbfs = -18.0},
        {.name = "from 48000 Hz at -6 dBFS", .recordedRate = 48000, .peakDbfs = -6.0},
        {.name = "DC +1000", .dcOffset = 1000.0},
        {.name = "DC -1000", .dcOffset = -1000.0},
        {.name = "DC +3000 at -12 dBFS", .peakDbfs = -12.0, .dcOffset = 3000.0},
        {.name = "noise 4 RMS", .noiseRms = 4.0},
        {.name = "noise 30 RMS", .noiseRms = 30.0},
        {.name = "noise 30 RMS at -24 dBFS", .peakDbfs = -24.0, .noiseRms = 30.0},
        {.name = "from 44100 Hz with DC -500 and noise 10 RMS",
         .recordedRate = 44100,
         .dcOffset = -500.0,
         .noiseRms = 10.0},
    };
    for (const TakeVariant& v : variants) {
        const std::vector<int16_t> input = makeVariant(take, v);
        ASSERT_FALSE(input.empty()) << v.name << ": resampling failed";
        const std::vector<int16_t> decoded = decodeFrames(encodeTake(input.data(), input.size()));
        const int in = peakOf(input);
        const int out = peakOf(decoded);
        const long clipped = clippedSamples(decoded);
        std::printf("%-44s input peak %5d, decoded peak %5d (x%.2f), %ld clipped\n", v.name, in, out, double(out) / in,
                    clipped);
        EXPECT_LE(out, 2 * in) << v.name << ": decoded peak " << out << " at "
                               << double(peakIndex(decoded)) / kSampleRate << " s, input peak " << in;
        EXPECT_EQ(clipped, 0) << v.name << ": input peak " << in;
    }
}
