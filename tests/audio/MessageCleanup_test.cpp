// The message clean-up on spoken material made at run time (espeak-ng and
// sox): the saved length follows the speech in every codec, speech at the
// first sample keeps all of it, quiet and loud takes end at the same
// loudness as ffmpeg measures it, and fan noise falls between the words
// while the speech stays.

#include "audio/MessageCleanup.h"
#include "audio/UDSOpusStream.h"
#include "audio/WaveFileConversion.h"
#include "support/WaveFormats.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSpeech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>

namespace {

constexpr uint32_t Rate = 8000;

using Samples = std::vector<int16_t>;

void WriteWave(const std::string& path, const Samples& samples) {
    const auto put32 = [](std::ofstream& out, uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    const auto put16 = [](std::ofstream& out, uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const auto bytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, Rate);
    put32(out, Rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (int16_t s : samples)
        put16(out, uint16_t(s));
}

double RmsDb(const Samples& samples, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, samples.size());
    double energy = 0;
    for (size_t i = from; i < to; ++i)
        energy += double(samples[i]) * samples[i];
    return 10 * std::log10(energy / double(std::max<size_t>(1, to - from)) / (32768.0 * 32768.0) + 1e-15);
}

Samples Scaled(const Samples& samples, double db) {
    Samples out(samples.size());
    const double gain = std::pow(10.0, db / 20);
    std::transform(samples.begin(), samples.end(), out.begin(),
                   [gain](int16_t s) { return int16_t(std::clamp(std::lround(s * gain), -32768L, 32767L)); });
    return out;
}

// Speech at `at` samples into `noise`, added to it.
Samples Mixed(Samples noise, const Samples& speech, size_t at) {
    for (size_t i = 0; i < speech.size() && at + i < noise.size(); ++i)
        noise[at + i] = int16_t(std::clamp(long(noise[at + i]) + speech[i], -32768L, 32767L));
    return noise;
}

// A key's click: a few milliseconds of a loud, quickly fading rattle.
void AddClick(Samples& samples, size_t at) {
    for (size_t i = 0; i < 40 && at + i < samples.size(); ++i)
        samples[at + i] = int16_t((i % 2 ? -1 : 1) * 20000 * std::exp(-double(i) / 8));
}

// What a command printed on both outputs.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return text;
    char block[4096];
    while (size_t n = fread(block, 1, sizeof block, pipe))
        text.append(block, n);
    pclose(pipe);
    return text;
}

// The integrated loudness that ffmpeg's ebur128 filter gives a file.
std::optional<double> FfmpegLoudness(const std::string& file) {
    const std::string text = Output("ffmpeg -nostats -hide_banner -i " + file + " -af ebur128 -f null -");
    const std::regex integrated(R"(I:\s+(-?[0-9.]+) LUFS)");
    std::optional<double> last;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), integrated); it != std::sregex_iterator(); ++it)
        last = std::stod((*it)[1].str());
    return last;
}

enum class Codec { None, TrueSpeech, Gsm, Opus };

struct CodecFile {
    Codec codec;
    const char* name;
    const char* file;
};

const CodecFile AllCodecs[] = {{Codec::None, "PCM", "out.wav"},
                               {Codec::TrueSpeech, "TrueSpeech", "out-ts.wav"},
                               {Codec::Gsm, "GSM 6.10", "out-gsm.wav"},
                               {Codec::Opus, "Opus", "out.opus"}};

// The cleaned file compressed as the program does it; the file's path.
std::string Compress(const TempDir& dir, const std::string& cleaned, const CodecFile& codec) {
    const std::string out = dir.path(codec.file);
    std::string error;
    bool ok = true;
    switch (codec.codec) {
    case Codec::None: return cleaned;
    case Codec::TrueSpeech: ok = ConvertWaveFile(cleaned, out, *wave_formats::TagOnly(34), error); break;
    case Codec::Gsm: ok = ConvertWaveFile(cleaned, out, *wave_formats::Gsm(), error); break;
    case Codec::Opus: ok = EncodeOpusFile(cleaned, out, TDSOpusVoiceSettings{}, error); break;
    }
    EXPECT_TRUE(ok) << error;
    return out;
}

// A compressed file decoded by ffmpeg, a peer decoder, at 8000 Hz.
Samples Decoded(const TempDir& dir, const std::string& file) {
    const std::string out = dir.path("decoded.wav");
    EXPECT_EQ(test_speech::Run(
                  {"ffmpeg", "-y", "-v", "error", "-i", file, "-ar", "8000", "-ac", "1", "-c:a", "pcm_s16le", out}),
              0);
    return speech_quality::LoadSamples(out);
}

CleanupOptions Options(bool trim, bool level, int denoise) {
    CleanupOptions options;
    options.trim = trim;
    options.level = level;
    options.denoise = denoise;
    return options;
}

class MessageCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_speech::MakeSpeech(dir.dir(), dir.path("speech.wav")));
        speech = speech_quality::LoadSamples(dir.path("speech.wav"));
        ASSERT_GT(speech.size(), Rate * 3);
    }

    // `seconds` of sox's brown noise whose peak is at `peakDb` dBFS.
    Samples BrownNoise(double seconds, double peakDb) {
        const std::string path = dir.path("noise.wav");
        EXPECT_EQ(test_speech::Run({"sox", "-R", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth",
                                    std::to_string(seconds), "brownnoise", "norm", std::to_string(peakDb)}),
                  0);
        Samples noise = speech_quality::LoadSamples(path);
        noise.resize(size_t(seconds * Rate));
        return noise;
    }

    std::string Clean(const Samples& take, const CleanupOptions& options) {
        WriteWave(dir.path("take.wav"), take);
        std::string error;
        EXPECT_TRUE(CleanWaveFile(dir.path("take.wav"), dir.path("cleaned.wav"), options, error)) << error;
        return dir.path("cleaned.wav");
    }

    TempDir dir;
    Samples speech;
};

// Room tone of 1.5 s before and 2 s after the speech, with a key's click
// at both ends: every codec's file is within 0.4 s of the speech's length.
// Speech from the very first sample (and room tone after it) loses nothing.
TEST_F(MessageCleanupTest, TrimFollowsTheSpeechInEveryCodec) {
    struct Case {
        const char* name;
        double before;
        bool clicks;
    };
    const Case cases[] = {{"room tone and clicks", 1.5, true}, {"speech at the first sample", 0.0, false}};
    const double speechSeconds = double(speech.size()) / Rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = size_t(c.before * Rate);
        Samples take = Mixed(BrownNoise(c.before + speechSeconds + 2.0, -45), speech, at);
        if (c.clicks) {
            AddClick(take, Rate / 20);
            AddClick(take, take.size() - Rate / 20);
        }
        const std::string cleaned = Clean(take, Options(true, false, 0));
        const Samples saved = speech_quality::LoadSamples(cleaned);
        if (c.before == 0.0) {
            // What was cut counts as silence: speech lost at the end
            // lowers the correlation.
            Samples kept(saved.begin(), saved.begin() + std::ptrdiff_t(std::min(saved.size(), speech.size())));
            kept.resize(speech.size(), 0);
            EXPECT_GE(speech_quality::Correlation(speech, kept, 0), 0.98);
        }
        for (const CodecFile& codec : AllCodecs) {
            SCOPED_TRACE(codec.name);
            const double seconds = double(Decoded(dir, Compress(dir, cleaned, codec)).size()) / Rate;
            EXPECT_NEAR(seconds, speechSeconds, 0.4);
        }
    }
}

// Speech at a quiet level, at the usual -6 dBFS peak and made louder than
// the target: each saves at -19 +-1 LUFS by ffmpeg's measure, in GSM and
// Opus, with no sample clipped.
TEST_F(MessageCleanupTest, LevelIsEvenInTheSavedFile) {
    Samples hot(speech.size());
    // Compressed hard, as a microphone driven too far: louder than the
    // target with its peaks still below full scale.
    std::transform(speech.begin(), speech.end(), hot.begin(),
                   [](int16_t s) { return int16_t(32000 * std::tanh(6.0 * s / 32768)); });
    struct Case {
        const char* name;
        Samples take;
    };
    const Case cases[] = {{"-40 dBFS speech level", Scaled(speech, -40 - RmsDb(speech))},
                          {"-6 dBFS speech peak", speech},
                          {"louder than the target", hot}};
    const CodecFile codecs[] = {AllCodecs[2], AllCodecs[3]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cleaned = Clean(c.take, CleanupOptions{});
        for (const CodecFile& codec : codecs) {
            SCOPED_TRACE(codec.name);
            const std::string file = Compress(dir, cleaned, codec);
            const std::optional<double> lufs = FfmpegLoudness(file);
            ASSERT_TRUE(lufs.has_value());
            EXPECT_NEAR(*lufs, -19.0, 1.0);
            const Samples decoded = Decoded(dir, file);
            const auto loudest = std::max_element(decoded.begin(), decoded.end(), [](int16_t a, int16_t b) {
                return std::abs(int(a)) < std::abs(int(b));
            });
            ASSERT_NE(loudest, decoded.end());
            EXPECT_LT(std::abs(int(*loudest)), 32767);
        }
    }
    const std::optional<double> hotLufs = (WriteWave(dir.path("hot.wav"), hot), FfmpegLoudness(dir.path("hot.wav")));
    ASSERT_TRUE(hotLufs.has_value());
    EXPECT_GT(*hotLufs, -17.0) << "the loud case must be louder than the target";
}

// Brown noise 10 dB below the speech: at the middle strength the noise
// between the words falls by 10 dB or more, and the decoded GSM and Opus
// files keep a correlation of 0.85 or more with the clean speech.
TEST_F(MessageCleanupTest, NoiseFallsBetweenWords) {
    const size_t lead = Rate / 2;
    Samples clean(lead + speech.size() + lead, 0);
    std::copy(speech.begin(), speech.end(), clean.begin() + std::ptrdiff_t(lead));
    Samples noise = BrownNoise(double(clean.size()) / Rate, -20);
    noise = Scaled(noise, RmsDb(speech) - 10 - RmsDb(noise));
    const Samples noisy = Mixed(noise, clean, 0);
    const std::string cleaned = Clean(noisy, Options(false, false, 2));
    // The gaps: 20 ms frames between the first and the last word where the
    // clean speech is silent, with a frame's margin to the words.
    const size_t frame = Rate / 50;
    std::vector<size_t> gaps;
    for (size_t f = lead / frame + 1; f + 1 < (lead + speech.size()) / frame; ++f)
        if (RmsDb(clean, (f - 1) * frame, (f + 2) * frame) < -70)
            gaps.push_back(f);
    ASSERT_GE(gaps.size(), 10u);
    const auto gapLevel = [&](const Samples& s, int delay) {
        double energy = 0;
        for (size_t f : gaps)
            energy +=
                std::pow(10.0, RmsDb(s, size_t(long(f * frame) + delay), size_t(long((f + 1) * frame) + delay)) / 10);
        return 10 * std::log10(energy / double(gaps.size()));
    };
    const CodecFile codecs[] = {AllCodecs[2], AllCodecs[3]};
    for (const CodecFile& codec : codecs) {
        SCOPED_TRACE(codec.name);
        const Samples decoded = Decoded(dir, Compress(dir, cleaned, codec));
        const int delay = speech_quality::FindDelay(clean, decoded, 400);
        EXPECT_LE(gapLevel(decoded, delay), gapLevel(noisy, 0) - 10.0);
        EXPECT_GE(speech_quality::Correlation(clean, decoded, delay), 0.85);
    }
}

// A given range is kept as it is; the take handed in is not changed.
TEST(MessageCleanupRangeTest, KeepsTheGivenRangeOfACopy) {
    PcmSamples take{Samples(16000), 2, 8000};
    for (size_t i = 0; i < take.samples.size(); ++i)
        take.samples[i] = int16_t(1000 * std::sin(double(i) / 7));
    const PcmSamples original = take;
    const PcmSamples cut = CleanTake(take, Options(true, false, 0), FrameRange{1000, 5000});
    EXPECT_EQ(take.samples, original.samples);
    ASSERT_EQ(cut.frames(), 4000u);
    EXPECT_EQ(cut.channels, 2);
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), take.samples.begin() + 2000));
}

} // namespace
