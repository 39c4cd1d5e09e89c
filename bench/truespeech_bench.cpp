// TrueSpeech coding speed, memory and quality.
//
// Speed: encoding and decoding of 10 minutes of speech on one core, printed
// as real-time ratios (x_realtime: seconds of speech per second of CPU). The
// encoder is timed at its default search, a faster and a slower one, and
// each against sox's GSM 6.10 encoder (-e gsm-full-rate) on the same ten
// minutes in the same run (x_sox_gsm: our CPU time over sox's; the goal for
// the default search is at most 3).
//
// Memory: the peak of the heap in use while encoding 1 and 10 minutes; it
// must not grow with the length of the take beyond the coded output itself.
//
// Quality: segmental SNR (30 ms frames, after a delay search) of the speech
// set (five espeak-ng voices, one take over background noise) coded with
// TrueSpeech (8.5 kbit/s) next to GSM 6.10 (13 kbit/s, libgsm) on the same
// speech. BM_SearchSettings prints every search setting's dB, speed and
// ratio to sox side by side.

#include <benchmark/benchmark.h>
#include <gsm.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "tests/audio/truespeech_test_support.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"

// Heap in use, counted by every allocation of the program, for the memory
// figures.
namespace heap {
std::atomic<long> inUse{0};
std::atomic<long> peak{0};

void* allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const long now = inUse += long(malloc_usable_size(p));
    long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void release(void* p) {
    if (p == nullptr)
        return;
    inUse -= long(malloc_usable_size(p));
    std::free(p);
}
} // namespace heap

void* operator new(size_t size) { return heap::allocate(size); }
void* operator new[](size_t size) { return heap::allocate(size); }
void operator delete(void* p) noexcept { heap::release(p); }
void operator delete[](void* p) noexcept { heap::release(p); }
void operator delete(void* p, size_t) noexcept { heap::release(p); }
void operator delete[](void* p, size_t) noexcept { heap::release(p); }

namespace {

using namespace truespeech;

constexpr size_t kBenchSamples = 10 * 60 * 8000;

// The speech set, spoken once per run (8000 Hz, peaks near -6 dBFS).
const std::vector<std::vector<int16_t>>& takes() {
    static const std::vector<std::vector<int16_t>> all = [] {
        std::vector<std::vector<int16_t>> result;
        truespeech_test::TempDir folder;
        if (!folder.valid())
            return result;
        for (const truespeech_test::SpeechTake& take : truespeech_test::SpeechSet(folder.folder())) {
            if (take.samples.empty())
                return std::vector<std::vector<int16_t>>{};
            result.push_back(take.samples);
        }
        return result;
    }();
    return all;
}

// Ten minutes of speech: the takes over and over.
const std::vector<int16_t>& tenMinutes() {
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

// The search settings kept, fastest first.
struct Setting {
    const char* name;
    EncoderOptions options;
};
const Setting kSettings[] = {
    {"one LTP code", EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1, .chooseInterpolation = false}},
    {"default", EncoderOptions{}},
    {"pitch peaks", EncoderOptions{.pitchPeaks = 3}},
    {"two lags", EncoderOptions{.coarseLagCandidates = 2, .ltpCandidates = 4, .chooseInterpolation = false}},
    {"thorough",
     EncoderOptions{.coarseLagCandidates = 2, .ltpCandidates = 6, .chooseInterpolation = true, .pulseSearches = 2}},
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds sox takes to code the ten minutes to GSM 6.10 in WAVE (the
// best of three runs, start-up and file writing included as a user sees
// them); 0 when sox failed.
double soxGsmSeconds() {
    static const double seconds = [] {
        truespeech_test::TempDir folder;
        const std::string raw = folder.file("ten-minutes.raw");
        const std::string coded = folder.file("ten-minutes-gsm.wav");
        const auto& speech = tenMinutes();
        const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(speech.data()),
                                         reinterpret_cast<const uint8_t*>(speech.data() + speech.size()));
        if (!folder.valid() || !truespeech_test::writeBytes(raw, bytes))
            return 0.0;
        double best = 0.0;
        for (int run = 0; run < 3; ++run) {
            const double before = childrenCpuSeconds();
            if (test_speech::Run({"sox", "-t", "raw", "-r", "8000", "-e", "signed-integer", "-b", "16", "-c", "1", raw,
                                  "-e", "gsm-full-rate", coded}) != 0)
                return 0.0;
            const double spent = childrenCpuSeconds() - before;
            best = run == 0 ? spent : std::min(best, spent);
        }
        return best;
    }();
    return seconds;
}

// CPU seconds of the best of `runs` encodings of the ten minutes.
double encodeSeconds(const EncoderOptions& options, int runs) {
    const auto& speech = tenMinutes();
    double best = 0.0;
    for (int run = 0; run < runs; ++run) {
        const double before = processCpuSeconds();
        benchmark::DoNotOptimize(encodeTake(speech.data(), speech.size(), options));
        const double spent = processCpuSeconds() - before;
        best = run == 0 ? spent : std::min(best, spent);
    }
    return best;
}

double meanSegmentalSnr(const EncoderOptions& options);

void setRealTime(benchmark::State& state, size_t samples) {
    state.counters["x_realtime"] =
        benchmark::Counter(double(samples) / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void encodeSpeech(benchmark::State& state, const EncoderOptions& options) {
    const auto& speech = tenMinutes();
    if (speech.empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const double sox = soxGsmSeconds();
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        benchmark::DoNotOptimize(encodeTake(speech.data(), speech.size(), options));
        cpu += processCpuSeconds() - before;
    }
    setRealTime(state, speech.size());
    if (sox > 0.0)
        state.counters["x_sox_gsm"] = cpu / double(state.iterations()) / sox;
}

void BM_TrueSpeechEncodeDefault(benchmark::State& state) { encodeSpeech(state, kSettings[1].options); }
void BM_TrueSpeechEncodeOneLtpCode(benchmark::State& state) { encodeSpeech(state, kSettings[0].options); }
void BM_TrueSpeechEncodeThorough(benchmark::State& state) { encodeSpeech(state, kSettings[4].options); }

// Every search setting: quality on the speech set, real-time factor and CPU
// time as a multiple of sox's GSM 6.10 encoder on the same ten minutes.
void BM_SearchSettings(benchmark::State& state) {
    const auto& speech = tenMinutes();
    const double sox = soxGsmSeconds();
    if (speech.empty() || sox <= 0.0) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const double minutes = double(speech.size()) / 8000.0 / 60.0;
    for (auto _ : state) {
        std::printf("sox -e gsm-full-rate: %.3f s CPU for %.1f min (%.0f x real time)\n", sox, minutes,
                    minutes * 60.0 / sox);
        std::printf("%-14s %10s %12s %12s\n", "search", "segSNR dB", "x_realtime", "x_sox_gsm");
        for (const Setting& setting : kSettings) {
            const double cpu = encodeSeconds(setting.options, 2);
            std::printf("%-14s %10.2f %12.0f %12.2f\n", setting.name, meanSegmentalSnr(setting.options),
                        minutes * 60.0 / cpu, cpu / sox);
        }
    }
}

// Peak heap while encoding takes of 1 and 10 minutes. The coded output
// (1067 bytes a second) is part of it; the rest must stay the same.
void BM_EncodeMemory(benchmark::State& state) {
    const auto& speech = tenMinutes();
    if (speech.empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    for (auto _ : state) {
        for (const int minutes : {1, 10}) {
            const size_t count = std::min(speech.size(), size_t(minutes) * 60 * 8000);
            const long before = heap::inUse.load();
            heap::peak = before;
            const std::vector<uint8_t> coded = encodeTake(speech.data(), count);
            const long peak = heap::peak.load() - before;
            const long working = peak - long(coded.capacity());
            state.counters["peak_KiB_" + std::to_string(minutes) + "min"] = double(peak) / 1024.0;
            std::printf("encoding %2d min: peak heap %.1f KiB (coded output %.1f KiB, working memory %.1f KiB)\n",
                        minutes, double(peak) / 1024.0, double(coded.capacity()) / 1024.0, double(working) / 1024.0);
        }
    }
}

void BM_TrueSpeechDecode(benchmark::State& state) {
    const auto& speech = tenMinutes();
    if (speech.empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const std::vector<uint8_t> frames =
        encodeTake(speech.data(), speech.size(),
                   EncoderOptions{.coarseLagCandidates = 1, .ltpCandidates = 1, .chooseInterpolation = false});
    std::vector<int16_t> out(frames.size() / kFrameBytes * kFrameSamples);
    for (auto _ : state) {
        Decoder decoder;
        for (size_t i = 0; i < frames.size() / kFrameBytes; ++i)
            decoder.decodeFrame(frames.data() + i * kFrameBytes, out.data() + i * kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    setRealTime(state, out.size());
}

std::vector<int16_t> trueSpeechRoundTrip(const std::vector<int16_t>& take, const EncoderOptions& options) {
    const std::vector<uint8_t> frames = encodeTake(take.data(), take.size(), options);
    std::vector<int16_t> out(frames.size() / kFrameBytes * kFrameSamples);
    Decoder decoder;
    for (size_t i = 0; i < frames.size() / kFrameBytes; ++i)
        decoder.decodeFrame(frames.data() + i * kFrameBytes, out.data() + i * kFrameSamples);
    return out;
}

std::vector<int16_t> gsmRoundTrip(std::vector<int16_t> take) {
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

double meanSegmentalSnr(const EncoderOptions& options) {
    double sum = 0.0;
    for (const auto& take : takes())
        sum += speech_quality::Measure(take, trueSpeechRoundTrip(take, options)).segmentalSnrDb;
    return sum / double(takes().size());
}

// Mean segmental SNR over the speech set, TrueSpeech at every search
// setting and GSM 6.10.
void BM_SpeechQuality(benchmark::State& state) {
    if (takes().empty()) {
        state.SkipWithError("espeak-ng or sox failed");
        return;
    }
    const char* names[] = {"TS_one_ltp_segSNR_dB", "TS_default_segSNR_dB", "TS_pitch_peaks_segSNR_dB",
                           "TS_two_lags_segSNR_dB", "TS_thorough_segSNR_dB"};
    constexpr size_t kCount = std::size(kSettings);
    static_assert(std::size(names) == kCount);
    double trueSpeech[kCount] = {};
    double gsm610 = 0.0;
    for (auto _ : state) {
        for (size_t s = 0; s < kCount; ++s)
            trueSpeech[s] = meanSegmentalSnr(kSettings[s].options);
        gsm610 = 0.0;
        for (const auto& take : takes())
            gsm610 += speech_quality::Measure(take, gsmRoundTrip(take)).segmentalSnrDb;
        gsm610 /= double(takes().size());
    }
    for (size_t s = 0; s < kCount; ++s)
        state.counters[names[s]] = trueSpeech[s];
    state.counters["GSM610_segSNR_dB"] = gsm610;
    std::printf("Mean segmental SNR over %zu takes: TrueSpeech (8.5 kbit/s) %.2f dB default, %.2f dB with one "
                "LTP code, %.2f dB with pitch peaks, %.2f dB with two lags, %.2f dB thorough; GSM 6.10 "
                "(13 kbit/s) %.2f dB\n",
                takes().size(), trueSpeech[1], trueSpeech[0], trueSpeech[2], trueSpeech[3], trueSpeech[4], gsm610);
}

} // namespace

BENCHMARK(BM_SpeechQuality)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrueSpeechEncodeOneLtpCode)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechEncodeDefault)->Unit(benchmark::kSecond);
BENCHMARK(BM_TrueSpeechEncodeThorough)->Unit(benchmark::kSecond);
BENCHMARK(BM_EncodeMemory)->Iterations(1);
BENCHMARK(BM_SearchSettings)->Iterations(1)->Unit(benchmark::kSecond);
