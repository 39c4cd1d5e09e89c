// Throughput of the GSM 6.10 conversion stage and of the PCM resampling
// stage, in memory: a WAVE image of a synthetic voice-like signal read
// through the factory's read chain.

#include "audio/ByteStream.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Seconds of a 16-bit signal with a moving pitch and noise, as a WAVE image.
std::vector<uint8_t> WaveImage(uint32_t rate, uint16_t channels, int seconds) {
    auto format = std::make_unique<TDSWaveFormat>();
    format->SetFormatTag(1).SetChannels(channels).SetSamplesPerSec(rate).SetBitsPerSample(16);
    TMemoryStream memory;
    {
        TDSTStream bytes(memory);
        auto writer = TDSMMIOWaveStream::OpenForWriting(bytes, *format);
        std::vector<int16_t> block(rate * channels / 10);
        uint32_t seed = 1;
        double phase = 0;
        for (int tenth = 0; tenth < seconds * 10; ++tenth) {
            for (size_t i = 0; i < block.size(); i += channels) {
                phase += 2 * M_PI * (120 + 40 * std::sin(tenth * 0.3)) / rate;
                seed = seed * 1103515245 + 12345;
                const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
                const auto s = int16_t(8000 * std::sin(phase) + 3000 * std::sin(3 * phase) + 500 * noise);
                for (uint16_t c = 0; c < channels; ++c)
                    block[i + c] = s;
            }
            writer->Write(MakeMemoryArea(block.data(), uint32_t(block.size() * 2)));
        }
    }
    return memory.Bytes();
}

// The read chain from a WAVE file of that format to GSM 6.10, read to the
// end in 8192-byte blocks; bytes/s counts the PCM input.
void ReadToGsm(benchmark::State& state, uint32_t rate, uint16_t channels) {
    constexpr int Seconds = 10;
    const std::vector<uint8_t> image = WaveImage(rate, channels, Seconds);
    const std::string path =
        std::filesystem::temp_directory_path() / ("gsm_bench_" + std::to_string(getpid()) + ".wav");
    {
        TFileStream file(path, TFileStream::fmCreate);
        file.Write(image.data(), int32_t(image.size()));
    }
    auto target = std::make_unique<TDSWaveFormat>();
    target->SetFormatTag(49);
    std::vector<uint8_t> buffer(8192);
    for (auto _ : state) {
        TDSWaveStreamFactory factory;
        factory.SetTargetFormat(target.get());
        auto source = factory.OpenReadStream(path);
        if (!source) {
            state.SkipWithError("no read chain");
            break;
        }
        int64_t produced = 0;
        for (int32_t n; (n = source->Read(MakeMemoryArea(buffer.data(), uint32_t(buffer.size())))) > 0;)
            produced += n;
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    std::filesystem::remove(path);
}

} // namespace

// The compression road of a take recorded at 8000 Hz: one GSM stage.
BENCHMARK_CAPTURE(ReadToGsm, Pcm8000Mono, 8000, 1)->Unit(benchmark::kMillisecond);
// The walk from 44100 Hz stereo: resampling to 8000 Hz 8-bit, then GSM.
BENCHMARK_CAPTURE(ReadToGsm, Pcm44100Stereo, 44100, 2)->Unit(benchmark::kMillisecond);
