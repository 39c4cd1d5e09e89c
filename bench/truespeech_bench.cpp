// TrueSpeech coding speed and quality.
//
// Speed: encoding and decoding of 10 minutes of speech on one core, printed
// as real-time ratios (x_realtime: seconds of speech per second of CPU; the
// goals are 300 for the encoder and 3000 for the decoder). The encoder is
// timed at its default search, a faster and a slower one.
//
// Quality: segmental SNR (30 ms frames, after a delay search) of five
// espeak-ng voices coded with TrueSpeech (8.5 kbit/s) next to GSM 6.10
// (13 kbit/s, libgsm) on the same speech.

#include <benchmark/benchmark.h>
#include <gsm.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "tests/audio/support/SpeechQuality.h"
#include "tests/audio/support/TestSpeech.h"

namespace {

using namespace truespeech;

constexpr size_t kBenchSamples = 10 * 60 * 8000;

// The five takes, spoken once per run (8000 Hz, peaks near -6 dBFS).
const std::vector<std::vector<int16_t>>& takes()
{
    static const std::vector<std::vector<int16_t>> all = [] {
        std::vector<std::vector<int16_t>> result;
        char folder[] = "/tmp/parlora-ts-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return result;
        const std::string speech = std::string(folder) + "/speech.wav";
        for (const test_speech::Voice& v : test_speech::FiveVoices()) {
            if (test_speech::SpeakVoice(folder, speech, v))
                result.push_back(speech_quality::LoadSamples(speech));
            unlink(speech.c_str());
        }
        rmdir(folder);
        return result;
    }();
    return all;
}

// Ten minutes of speech: the takes over and over.
const std::vector<int16_t>& tenMinutes()
{
    static const std::vector<int16_t> all = [] {
        std::vector<int16_t> result;
        while (!takes().empty() && result.size() < kBenchSamples)
            for (const auto& take : takes())
                result.insert(result.end(), take.begin(), take.end());
        result.resize(std::min(result.size(), kBenchSamples));
        return result;
    }();
    return all;
}

void setRealTime(benchmark::State& state, size_t samples)
{
    state.counters["x_realtime"] =
        benchmark::Counter(double(samples) / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void encodeSpeech(benchmark::State& state, const EncoderOptions& options)
{
    const auto& speech = tenMinutes();
    if (speech.empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeTake(speech.data(), speech.size(), options));
    setRealTime(state, speech.size());
}

void BM_TrueSpeechEncodeDefault(benchmark::State& state) { encodeSpeech(state, EncoderOptions{}); }
void BM_TrueSpeechEncodeOneLtpCode(benchmark::State& state)
{
    encodeSpeech(state, EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1, .chooseInterpolation = false});
}
void BM_TrueSpeechEncodeThorough(benchmark::State& state)
{
    encodeSpeech(state, EncoderOptions{.coarseLagCandidates = 3, .ltpCandidates = 5, .chooseInterpolation = true});
}

void BM_TrueSpeechDecode(benchmark::State& state)
{
    const auto& speech = tenMinutes();
    if (speech.empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const std::vector<uint8_t> frames = encodeTake(speech.data(), speech.size(),
                                                   EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1,
                                                                  .chooseInterpolation = false});
    std::vector<int16_t> out(frames.size() / kFrameBytes * kFrameSamples);
    for (auto _ : state) {
        Decoder decoder;
        for (size_t i = 0; i < frames.size() / kFrameBytes; ++i)
            decoder.decodeFrame(frames.data() + i * kFrameBytes, out.data() + i * kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    setRealTime(state, out.size());
}

std::vector<int16_t> trueSpeechRoundTrip(const std::vector<int16_t>& take, const EncoderOptions& options)
{
    const std::vector<uint8_t> frames = encodeTake(take.data(), take.size(), options);
    std::vector<int16_t> out(frames.size() / kFrameBytes * kFrameSamples);
    Decoder decoder;
    for (size_t i = 0; i < frames.size() / kFrameBytes; ++i)
        decoder.decodeFrame(frames.data() + i * kFrameBytes, out.data() + i * kFrameSamples);
    return out;
}

std::vector<int16_t> gsmRoundTrip(std::vector<int16_t> take)
{
    take.resize((take.size() + 159) / 160 * 160, 0);
    std::vector<int16_t> out(take.size());
    gsm encoder = gsm_create();
    gsm decoder = gsm_create();
    gsm_frame frame;
    for (size_t i = 0; i < take.size(); i += 160) {
        gsm_encode(encoder, take.data() + i, frame);
        gsm_decode(decoder, frame, out.data() + i);
    }
    gsm_destroy(encoder);
    gsm_destroy(decoder);
    return out;
}

// Mean segmental SNR over the five takes, TrueSpeech at three search
// settings and GSM 6.10.
void BM_SpeechQuality(benchmark::State& state)
{
    if (takes().empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const EncoderOptions settings[] = {
        EncoderOptions{},
        EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1, .chooseInterpolation = false},
        EncoderOptions{.coarseLagCandidates = 3, .ltpCandidates = 5, .chooseInterpolation = true},
    };
    const char* names[] = {"TS_default_segSNR_dB", "TS_one_ltp_segSNR_dB", "TS_thorough_segSNR_dB"};
    double trueSpeech[3] = {};
    double gsm610 = 0.0;
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s) {
            trueSpeech[s] = 0.0;
            for (const auto& take : takes())
                trueSpeech[s] += speech_quality::Measure(take, trueSpeechRoundTrip(take, settings[s])).segmentalSnrDb;
            trueSpeech[s] /= double(takes().size());
        }
        gsm610 = 0.0;
        for (const auto& take : takes())
            gsm610 += speech_quality::Measure(take, gsmRoundTrip(take)).segmentalSnrDb;
        gsm610 /= double(takes().size());
    }
    for (int s = 0; s < 3; ++s)
        state.counters[names[s]] = trueSpeech[s];
    state.counters["GSM610_segSNR_dB"] = gsm610;
    std::printf("Mean segmental SNR over %zu voices: TrueSpeech (8.5 kbit/s) %.2f dB default, %.2f dB with one "
                "LTP code, %.2f dB thorough; GSM 6.10 (13 kbit/s) %.2f dB\n",
                takes().size(), trueSpeech[0], trueSpeech[1], trueSpeech[2], gsm610);
}

} // namespace

BENCHMARK(BM_SpeechQuality)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrueSpeechEncodeOneLtpCode)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechEncodeDefault)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechEncodeThorough)->Unit(benchmark::kSecond);
