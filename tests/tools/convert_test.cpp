// parlora-convert: its command line and the files it leaves behind.

#include "audio/UDSWaveFormat.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpusDecoding.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"
#include "tools/ConvertOptions.h"
#include "tools/ConvertRoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    bool valid;
};

class ConvertCommandLine : public ::testing::TestWithParam<OptionCase> {};

} // namespace

TEST_P(ConvertCommandLine, AcceptsOnlyWellFormedArguments) {
    std::string error;
    const auto options = ParseConvertOptions(GetParam().args, error);
    EXPECT_EQ(options.has_value(), GetParam().valid) << error;
    EXPECT_EQ(error.empty(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertCommandLine,
    ::testing::Values(OptionCase{"Gsm", {"a.wav", "b.wav", "--tag", "49"}, true},
                      OptionCase{"PcmWithAllFields",
                                 {"--tag", "1", "a.wav", "b.wav", "--rate", "22050", "--channels", "2", "--bits", "8"},
                                 true},
                      OptionCase{"TrueSpeech", {"a.wav", "b.wav", "--tag", "34"}, true},
                      OptionCase{"NoTag", {"a.wav", "b.wav"}, false},
                      OptionCase{"OneFile", {"a.wav", "--tag", "49"}, false},
                      OptionCase{"ThreeFiles", {"a.wav", "b.wav", "c.wav", "--tag", "49"}, false},
                      OptionCase{"UnknownTag", {"a.wav", "b.wav", "--tag", "85"}, false},
                      OptionCase{"TagWithJunk", {"a.wav", "b.wav", "--tag", "49x"}, false},
                      OptionCase{"NegativeRate", {"a.wav", "b.wav", "--tag", "49", "--rate", "-1"}, false},
                      OptionCase{"ThreeChannels", {"a.wav", "b.wav", "--tag", "49", "--channels", "3"}, false},
                      OptionCase{"UnknownOption", {"a.wav", "b.wav", "--tag", "49", "--speed", "2"}, false},
                      OptionCase{"TagWithoutValue", {"a.wav", "b.wav", "--tag"}, false},
                      OptionCase{"Opus", {"a.wav", "b.opus", "--opus"}, true},
                      OptionCase{"OpusFirst", {"--opus", "a.wav", "b.opus"}, true},
                      OptionCase{"OpusWithTag", {"a.wav", "b.opus", "--opus", "--tag", "49"}, false},
                      OptionCase{"OpusWithRate", {"a.wav", "b.opus", "--opus", "--rate", "16000"}, false},
                      OptionCase{"OpusOneFile", {"a.wav", "--opus"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertOptionsParsing, KeepsTheFieldsGiven) {
    std::string error;
    const auto o = ParseConvertOptions({"in.wav", "out.wav", "--tag", "1", "--rate", "11025", "--bits", "8"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->input, "in.wav");
    EXPECT_EQ(o->output, "out.wav");
    EXPECT_EQ(o->tag, 1);
    EXPECT_EQ(o->rate, 11025u);
    EXPECT_FALSE(o->channels.has_value());
    EXPECT_EQ(o->bits, 8);
}

// The clean-up options: off unless given, each on its own, and only the
// three strengths of noise reduction.
TEST(ConvertOptionsParsing, TakesTheCleanUpOptions) {
    const struct {
        std::vector<std::string> extra;
        std::optional<CleanupOptions> expected; // nothing: the line is refused
    } cases[] = {
        {{}, CleanupOptions{false, false, 0}},
        {{"--trim"}, CleanupOptions{true, false, 0}},
        {{"--level", "--denoise", "3"}, CleanupOptions{false, true, 3}},
        {{"--trim", "--level", "--denoise", "2"}, CleanupOptions{true, true, 2}},
        {{"--denoise", "0"}, std::nullopt},
        {{"--denoise", "4"}, std::nullopt},
        {{"--denoise"}, std::nullopt},
        {{"--trim", "2"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"in.wav", "out.wav", "--tag", "49"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string error;
        const auto o = ParseConvertOptions(args, error);
        SCOPED_TRACE(testing::PrintToString(c.extra) + " " + error);
        ASSERT_EQ(o.has_value(), c.expected.has_value());
        if (!o)
            continue;
        EXPECT_EQ(o->cleanup.trim, c.expected->trim);
        EXPECT_EQ(o->cleanup.level, c.expected->level);
        EXPECT_EQ(o->cleanup.denoise, c.expected->denoise);
        EXPECT_EQ(o->cleans(), c.expected->trim || c.expected->level || c.expected->denoise > 0);
    }
}

class ConvertTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("convert_tool_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        speech_ = (folder_ / "speech.wav").string();
        ASSERT_TRUE(test_speech::MakeSpeech(folder_.string(), speech_, "Please call me back."));
    }
    void TearDown() override { fs::remove_all(folder_); }

    int Convert(std::vector<std::string> args) {
        args.insert(args.begin(), PARLORA_CONVERT);
        return test_speech::Run(args);
    }
    std::string Path(const std::string& name) { return (folder_ / name).string(); }

    fs::path folder_;
    std::string speech_;
};

TEST_F(ConvertTool, ConvertsToGsmAndBackToPcm) {
    ASSERT_EQ(Convert({speech_, Path("gsm.wav"), "--tag", "49"}), 0);
    ASSERT_EQ(Convert({Path("gsm.wav"), Path("back.wav"), "--tag", "1", "--rate", "22050", "--channels", "2"}), 0);
    ASSERT_EQ(test_speech::Run({"sox", Path("back.wav"), "-t", "raw", "-r", "8000", "-c", "1", Path("back.raw")}), 0);
    const auto q =
        speech_quality::Measure(speech_quality::LoadSamples(speech_), speech_quality::LoadSamples(Path("back.raw")));
    EXPECT_GT(q.segmentalSnrDb, 7.0);
}

TEST_F(ConvertTool, TrueSpeechFileDecodesInFfmpegToTheTakeInWholeFrames) {
    ASSERT_EQ(Convert({speech_, Path("ts.wav"), "--tag", "34"}), 0);
    ASSERT_EQ(test_speech::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", Path("ts.wav"), "-f", "s16le",
                                Path("ts.raw")}),
              0);
    const std::vector<int16_t> input = speech_quality::LoadSamples(speech_);
    const std::vector<int16_t> decoded = speech_quality::LoadSamples(Path("ts.raw"));
    const size_t frames = (input.size() + 239) / 240;
    EXPECT_EQ(decoded.size(), frames * 240);
    EXPECT_GT(speech_quality::Measure(input, decoded).segmentalSnrDb, 10.0);
}

TEST_F(ConvertTool, FailuresLeaveNoOutputAndNeverTouchTheInput) {
    const auto original = fs::file_size(speech_);
    EXPECT_EQ(Convert({Path("missing.wav"), Path("out1.wav"), "--tag", "49"}), 1);
    EXPECT_FALSE(fs::exists(Path("out1.wav")));
    EXPECT_EQ(Convert({speech_, Path("out2.wav"), "--tag", "49", "--rate", "16000"}), 1);
    EXPECT_FALSE(fs::exists(Path("out2.wav")));
    EXPECT_EQ(Convert({speech_, Path("no-such-folder/out3.wav"), "--tag", "49"}), 1);
    EXPECT_EQ(Convert({speech_, speech_, "--tag", "49"}), 1);
    EXPECT_EQ(fs::file_size(speech_), original);
    EXPECT_EQ(Convert({speech_, Path("out4.wav"), "--tag", "99"}), 2);
    EXPECT_FALSE(fs::exists(Path("out4.wav")));
}

// A failing conversion leaves whatever already had the output's name as it
// was, and nothing of its own.
TEST_F(ConvertTool, FailuresKeepAnExistingOutputAndLeaveNoPrivateFile) {
    struct Case {
        const char* name;
        bool inputExists;
        bool outputIsFolder;
        rlim_t fileSizeLimit; // 0: none; else the write fails part way
    };
    const Case cases[] = {{"missing input", false, false, 0},
                          {"empty folder as output", true, true, 0},
                          {"write fails part way", true, false, 1000}};
    for (const Case& c : cases) {
        const std::string output = Path("keep.wav");
        if (c.outputIsFolder) {
            fs::create_directory(output);
        } else {
            std::ofstream(output) << "keep";
        }
        const auto before = std::set<fs::path>(fs::directory_iterator(folder_), fs::directory_iterator());
        int status = 0;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            status = Convert({c.inputExists ? speech_ : Path("missing.wav"), output, "--tag", "49"});
        }
        EXPECT_EQ(status, 1) << c.name;
        if (c.outputIsFolder) {
            EXPECT_TRUE(fs::is_directory(output)) << c.name;
        } else {
            std::ifstream in(output);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep") << c.name;
        }
        EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(folder_), fs::directory_iterator()), before) << c.name;
        fs::remove_all(output);
    }
}

TEST_F(ConvertTool, ASuccessReplacesTheOutputAndKeepsItsMode) {
    const std::string output = Path("message.wav");
    std::ofstream(output) << "older message";
    fs::permissions(output, fs::perms(0640));
    ASSERT_EQ(Convert({speech_, output, "--tag", "49"}), 0);
    EXPECT_GT(fs::file_size(output), 1000u);
    EXPECT_EQ(fs::status(output).permissions(), fs::perms(0640));
}

namespace {

std::unique_ptr<TDSWaveFormat> Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    auto f = std::make_unique<TDSWaveFormat>();
    f->SetFormatTag(1).SetChannels(channels).SetSamplesPerSec(rate).SetBitsPerSample(bits);
    return f;
}

std::unique_ptr<TDSWaveFormat> Target(uint16_t tag, uint32_t rate = 0) {
    auto f = std::make_unique<TDSWaveFormat>();
    f->SetFormatTag(tag);
    if (rate != 0)
        f->SetSamplesPerSec(rate);
    return f;
}

} // namespace

TEST(ConvertRoadPlanning, ResamplesOnlyWhatTheNegotiationCannotReach) {
    InstallResampling();
    const struct {
        const char* name;
        std::unique_ptr<TDSWaveFormat> input, target;
        std::optional<uint32_t> rate;
    } cases[] = {
        {"Gsm_from_16000", Pcm(1, 16000, 16), Target(49), 8000u},
        {"TrueSpeech_from_48000_stereo", Pcm(2, 48000, 16), Target(34), 8000u},
        {"Gsm_from_12000_eight_bits", Pcm(1, 12000, 8), Target(49), 8000u},
        {"Gsm_from_96000", Pcm(1, 96000, 16), Target(49), 8000u},
        {"Direct_8000", Pcm(1, 8000, 16), Target(49), std::nullopt},
        {"Walked_11025", Pcm(1, 11025, 16), Target(34), std::nullopt},
        {"Rate_asked_for_that_no_codec_takes", Pcm(1, 16000, 16), Target(49, 16000), std::nullopt},
        {"Pcm_target", Pcm(1, 16000, 16), Target(1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResampleRateFor(*c.input, *c.target), c.rate);
    }
}

TEST_F(ConvertTool, RecordingsOfOtherRatesAreResampledForTheCodec) {
    const struct {
        const char* rate;
        const char* channels;
        const char* tag;
    } cases[] = {
        {"16000", "1", "49"}, {"48000", "2", "49"}, {"16000", "1", "34"}, {"48000", "1", "34"}, {"32000", "1", "49"},
    };
    const auto reference = speech_quality::LoadSamples(speech_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " Hz, " + c.channels + " channels, tag " + c.tag);
        const std::string input = Path(std::string("in") + c.rate + "_" + c.channels + ".wav");
        ASSERT_TRUE(test_speech::MakeSpeech(folder_.string(), input, "Please call me back.",
                                            {"-r", c.rate, "-c", c.channels, "-b", "16"}));
        const std::string output = Path(std::string("out") + c.rate + "_" + c.channels + "_" + c.tag + ".wav");
        ASSERT_EQ(Convert({input, output, "--tag", c.tag}), 0);
        const std::string raw = output + ".raw";
        ASSERT_EQ(test_speech::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", output, "-f", "s16le",
                                    "-ac", "1", "-ar", "8000", raw}),
                  0);
        const auto decoded = speech_quality::LoadSamples(raw);
        // The codec's own rate, about as long as the speech.
        EXPECT_NEAR(double(decoded.size()), double(reference.size()), 400.0);
        // The same sentence made by sox at 8000 Hz: the resamplers differ,
        // so a little below the direct road's figures.
        EXPECT_GT(speech_quality::Measure(reference, decoded).segmentalSnrDb, 6.0);
    }
}

// --opus gives the program's voice file from recordings of any rate and
// channel count: mono, the input's exact length, the program named.
TEST_F(ConvertTool, OpusVoiceFilesFromRecordingsOfAnyRate) {
    const struct {
        const char* rate;
        const char* channels;
    } cases[] = {{"8000", "1"}, {"16000", "2"}, {"44100", "2"}, {"48000", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " Hz, " + c.channels + " channels");
        const std::string input = Path(std::string("in") + c.rate + "_" + c.channels + ".wav");
        ASSERT_TRUE(test_speech::MakeSpeech(folder_.string(), input, "Please call me back.",
                                            {"-r", c.rate, "-c", c.channels, "-b", "16"}));
        const std::string output = Path(std::string("out") + c.rate + "_" + c.channels + ".opus");
        ASSERT_EQ(Convert({input, output, "--opus"}), 0);
        std::ifstream in(output, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const opus_decoding::Decoded decoded = opus_decoding::Decode(bytes);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_EQ(decoded.inputRate, uint32_t(std::stoul(c.rate)));
        EXPECT_EQ(decoded.encoder, "Parlora " PARLORA_VERSION);
        const size_t frames = speech_quality::LoadSamples(input).size() / std::stoul(c.channels);
        EXPECT_NEAR(double(decoded.totalSamples), double(frames) * 48000 / std::stoul(c.rate), 1.0);
    }
}

// The clean-up on a stereo recording of another rate, with a second of
// silence before the speech and after it: the GSM and Opus files are the
// speech's length (handles and whole frames aside), and no temporary file
// is left beside them.
TEST_F(ConvertTool, CleanUpTrimsBeforeEveryRoad) {
    const std::string input = Path("padded.wav");
    ASSERT_EQ(test_speech::Run({"sox", speech_, "-r", "16000", "-c", "2", input, "pad", "1", "1"}), 0);
    const double speechSeconds = double(speech_quality::LoadSamples(speech_).size()) / 8000;
    const struct {
        const char* output;
        std::vector<std::string> road;
    } cases[] = {{"gsm.wav", {"--tag", "49"}}, {"voice.opus", {"--opus"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = {input, Path(c.output), "--trim", "--level", "--denoise", "2"};
        args.insert(args.end(), c.road.begin(), c.road.end());
        ASSERT_EQ(Convert(args), 0);
        ASSERT_EQ(test_speech::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", Path(c.output), "-ar",
                                    "8000", "-ac", "1", Path("decoded.wav")}),
                  0);
        const double seconds = double(speech_quality::LoadSamples(Path("decoded.wav")).size()) / 8000;
        EXPECT_NEAR(seconds, speechSeconds, 0.4);
    }
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().rfind(".parlora-convert-", 0), std::string::npos) << entry.path();
}
