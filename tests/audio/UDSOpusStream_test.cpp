// The Opus voice stage: what libopusfile, the reference decoder, reads back
// from what it wrote: the header's pre-skip lining the decoded speech up
// with the input, the exact length, the comment header, the bit rate; and
// the inputs and outputs it refuses or reports.

#include "audio/ByteStream.h"
#include "audio/UDSOpusStream.h"
#include "audio/UDSWaveFormat.h"
#include "support/WaveFormats.h"
#include "tests/support/OpusDecoding.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSpeech.h"

#include <gtest/gtest.h>

using wave_formats::Pcm;

namespace {

TDSOpusVoiceSettings Settings() {
    TDSOpusVoiceSettings settings;
    settings.EncoderName = "Parlora test";
    return settings;
}

// Feeds the samples in uneven pieces (odd byte counts included, as a
// conversion stage may deliver them) and finishes the stage.
bool EncodeInPieces(TDSOpusWriteStream& stage, const std::vector<int16_t>& samples) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    const size_t total = samples.size() * 2;
    const uint32_t pieces[] = {1, 8191, 2, 8192, 3, 4097};
    size_t at = 0;
    for (size_t i = 0; at < total; ++i) {
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(pieces[i % std::size(pieces)], total - at));
        if (stage.Write(MakeArea(reinterpret_cast<uintptr_t>(bytes + at), size)) != int32_t(size))
            return false;
        at += size;
    }
    return stage.Finish();
}

std::vector<int16_t> Speech(const TempDir& dir, uint32_t rate) {
    const std::string path = dir.path("speech.wav");
    if (!test_speech::MakeSpeech(dir.dir(), path, test_speech::DefaultSentence(),
                                 {"-r", std::to_string(rate), "-c", "1", "-b", "16"}))
        return {};
    return speech_quality::LoadSamples(path);
}

// The speech at 48 kHz, as the decoder gives it back: the input resampled
// by sox (no frequencies beyond the input's).
std::vector<int16_t> At48k(const TempDir& dir) {
    const std::string path = dir.path("speech48k.wav");
    if (test_speech::Run({"sox", dir.path("speech.wav"), "-r", "48000", path}) != 0)
        return {};
    return speech_quality::LoadSamples(path);
}

struct LengthCase {
    const char* name;
    uint32_t rate;
    size_t cutTo; // samples of the speech kept (0: all of it)
};

class OpusStageOnSpeech : public ::testing::TestWithParam<LengthCase> {};

TEST_P(OpusStageOnSpeech, DecodesToTheInputsLengthLinedUpWithIt) {
    const LengthCase& c = GetParam();
    TempDir dir;
    std::vector<int16_t> input = Speech(dir, c.rate);
    ASSERT_GT(input.size(), c.rate) << "espeak-ng and sox make the test speech";
    if (c.cutTo != 0)
        input.resize(c.cutTo);

    TMemoryStream file;
    auto stage = TDSOpusWriteStream::Create(file, *Pcm(1, c.rate, 16), Settings());
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(EncodeInPieces(*stage, input));
    EXPECT_EQ(stage->SamplesTaken(), input.size());
    stage.reset();

    const opus_decoding::Decoded decoded = opus_decoding::Decode(file.Bytes());
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_EQ(decoded.inputRate, c.rate);
    // The end trimming: exactly the input's length at 48 kHz.
    const size_t factor = 48000 / c.rate;
    EXPECT_EQ(decoded.totalSamples, int64_t(input.size() * factor));
    EXPECT_EQ(decoded.samples.size(), input.size() * factor);
    // The pre-skip: the decoded speech starts where the input does, so
    // the best alignment is at (nearly) no lag, and the shapes agree.
    std::vector<int16_t> reference = At48k(dir);
    reference.resize(decoded.samples.size());
    const int lag = speech_quality::FindDelay(reference, decoded.samples, 48);
    EXPECT_LE(std::abs(lag), 12) << "pre-skip " << decoded.preSkip;
    EXPECT_GT(speech_quality::Correlation(reference, decoded.samples, lag), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Rates, OpusStageOnSpeech,
                         ::testing::Values(LengthCase{"Take8000", 8000, 0},
                                           LengthCase{"NotWholeFrames8000", 8000, 12345},
                                           LengthCase{"Wideband16000", 16000, 0},
                                           LengthCase{"Fullband48000", 48000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpusStage, CommentHeaderNamesTheProgramAndTheRateStaysNearTheTarget) {
    TempDir dir;
    const std::vector<int16_t> input = Speech(dir, 8000);
    ASSERT_FALSE(input.empty());
    TMemoryStream file;
    auto stage = TDSOpusWriteStream::Create(file, *Pcm(1, 8000, 16), Settings());
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(EncodeInPieces(*stage, input));
    const opus_decoding::Decoded decoded = opus_decoding::Decode(file.Bytes());
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.encoder, "Parlora test");
    EXPECT_NE(decoded.vendor.find("libopus"), std::string::npos) << decoded.vendor;
    // Ogg framing and headers included, below GSM 6.10's 13 kbit/s.
    const double seconds = double(input.size()) / 8000;
    const double kbits = file.Bytes().size() * 8 / seconds / 1000;
    EXPECT_GT(kbits, 6.0);
    EXPECT_LT(kbits, 13.0);
}

// Ogg Opus cannot trim a stream below its one frame: the file of an empty
// take plays a moment of silence, shorter than a frame.
TEST(OpusStage, EmptyInputGivesAValidFileShorterThanAFrame) {
    TMemoryStream file;
    auto stage = TDSOpusWriteStream::Create(file, *Pcm(1, 8000, 16), Settings());
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->Finish());
    const opus_decoding::Decoded decoded = opus_decoding::Decode(file.Bytes());
    ASSERT_TRUE(decoded.ok);
    EXPECT_LT(decoded.totalSamples, 960);
    for (const int16_t sample : decoded.samples)
        ASSERT_LE(std::abs(sample), 16); // silence, bar the decoder's dither
}

TEST(OpusStage, TakesOnlyMono16BitPcm) {
    TMemoryStream file;
    const struct {
        const char* name;
        std::unique_ptr<TDSWaveFormat> format;
        bool taken;
    } cases[] = {
        {"mono 16-bit 8000 Hz", Pcm(1, 8000, 16), true},
        {"mono 16-bit 22050 Hz", Pcm(1, 22050, 16), true},
        {"stereo", Pcm(2, 8000, 16), false},
        {"8-bit", Pcm(1, 8000, 8), false},
        {"GSM 6.10", wave_formats::Gsm(), false},
        {"tag only", wave_formats::TagOnly(WaveFormatRecord::TagPCM), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDSOpusWriteStream::Create(file, *c.format, Settings()) != nullptr, c.taken) << c.name;
}

// An output that takes nothing: the failure reaches the caller.
class RefusingStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }
};

TEST(OpusStage, ReportsAnOutputThatFailsAndAHalfSampleLeftOver) {
    std::vector<int16_t> tone(16000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.3));
    {
        RefusingStream refusing;
        auto stage = TDSOpusWriteStream::Create(refusing, *Pcm(1, 8000, 16), Settings());
        ASSERT_NE(stage, nullptr);
        EXPECT_FALSE(EncodeInPieces(*stage, tone));
    }
    {
        TMemoryStream file;
        auto stage = TDSOpusWriteStream::Create(file, *Pcm(1, 8000, 16), Settings());
        ASSERT_NE(stage, nullptr);
        const uint8_t odd[3] = {1, 2, 3};
        EXPECT_EQ(stage->Write(MakeArea(reinterpret_cast<uintptr_t>(odd), 3)), 3);
        EXPECT_FALSE(stage->Finish());
        EXPECT_EQ(stage->Write(MakeArea(reinterpret_cast<uintptr_t>(odd), 2)), -1); // nothing after the end
    }
}

} // namespace
