// The wave stream factory on real WAVE files: the compression road to GSM
// 6.10 checked against libgsm, ffmpeg and sox, the negotiation walks, read
// and write chains, and failures that must leave no file open.

#include "audio/ByteStream.h"
#include "audio/UDSACMStream.h"
#include "audio/UDSObject.h"
#include "audio/UDSWaveStream.h"
#include "audio/UDSWaveStreamFactory.h"
#include "audio/WaveFileConversion.h"
#include "support/GsmReference.h"
#include "support/WaveFormats.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace wave_formats;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a path that cannot be opened gives an empty vector, because both
// stream iterators then start at end.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian 32-bit value at byte offset `at`; the caller must keep at + 4 within the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return WaveFormatRecord::Load32(&b[at]); }

// The four bytes at `at` as text, used to check RIFF chunk identifiers.
std::string FourCC(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Counts this process's open descriptors by listing /proc/self/fd, so it works only on Linux. The
// iterator's own directory descriptor is counted the same way in every call, so two counts can be
// compared to find a leaked file.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The compression road, as the program takes it.
bool CompressFile(const std::string& in, const std::string& out, const TDSWaveFormat& target) {
    std::string error;
    // The expectation holds only when a false result comes with a message and a true one with
    // none, so both ways of reporting must agree.
    const bool converted = ConvertWaveFile(in, out, target, error);
    EXPECT_EQ(converted, error.empty()) << error;
    return converted;
}

// Everything a stream delivers.
std::vector<uint8_t> ReadAll(TDSStream& stream) {
    std::vector<uint8_t> all;
    // Reads in 5000-byte blocks until Read gives zero; a negative count is flagged and also ends
    // the loop, so a failing stream cannot spin forever.
    std::vector<uint8_t> block(5000);
    for (;;) {
        const int32_t n = stream.Read(MakeMemoryArea(block.data(), uint32_t(block.size())));
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + n);
    }
    return all;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

// Writes the samples in pieces of 777 samples, each of which must be taken
// whole.
void WriteInOddPieces(TDSStream& stream, const std::vector<int16_t>& samples) {
    // 777 samples (1554 bytes) is not a multiple of a 320-sample GSM block, so most writes leave a
    // part block for the chain to hold until more arrives. ASSERT returns only from this helper,
    // so the caller goes on after a short write.
    for (size_t pos = 0; pos < samples.size();) {
        const size_t n = std::min<size_t>(777, samples.size() - pos);
        ASSERT_EQ(stream.Write(MakeMemoryArea(samples.data() + pos, uint32_t(n * 2))), int32_t(n * 2));
        pos += n;
    }
}

class WaveFactory : public ::testing::Test {
protected:
    // Builds the recordings once for the whole suite, in a folder named after the process id so
    // concurrent runs do not share files. speech8k.wav uses MakeSpeech's default format; the
    // others are 11025 Hz mono, 44100 Hz stereo and 16000 Hz mono, all 16-bit.
    static void SetUpTestSuite() {
        folder_ = new std::string(fs::temp_directory_path() / ("factory_wave_" + std::to_string(getpid())));
        fs::create_directories(*folder_);
        ASSERT_TRUE(test_speech::MakeSpeech(*folder_, Path("speech8k.wav")));
        ASSERT_TRUE(test_speech::MakeSpeech(*folder_, Path("speech11k.wav"), test_speech::DefaultSentence(),
                                            {"-r", "11025", "-c", "1", "-b", "16"}));
        ASSERT_TRUE(test_speech::MakeSpeech(*folder_, Path("speech44k.wav"), test_speech::DefaultSentence(),
                                            {"-r", "44100", "-c", "2", "-b", "16"}));
        ASSERT_TRUE(test_speech::MakeSpeech(*folder_, Path("speech16k.wav"), test_speech::DefaultSentence(),
                                            {"-r", "16000", "-c", "1", "-b", "16"}));
    }
    static void TearDownTestSuite() {
        // Removes every file the tests wrote, then frees the folder name; Path must not be called
        // after this.
        fs::remove_all(*folder_);
        delete folder_;
    }
    static std::string Path(const std::string& name) { return *folder_ + "/" + name; }

    // Set in SetUpTestSuite and freed in TearDownTestSuite, shared by every test of this fixture
    // and of its parameterised subclass.
    static std::string* folder_;
};
std::string* WaveFactory::folder_ = nullptr;

} // namespace

TEST_F(WaveFactory, CompressionToGsmWritesTheExpectedFileWithLibgsmsBlocks) {
    const std::string out = Path("Temp2.wav");
    // Only the tag is given as target; the conversion chooses channels, rate and the rest.
    ASSERT_TRUE(CompressFile(Path("speech8k.wav"), out, *TagOnly(49)));

    const auto speech = speech_quality::LoadSamples(Path("speech8k.wav"));
    const auto expectedData = gsm_reference::Encode(speech);
    const auto file = ReadFile(out);
    // 48 bytes is the header checked below: 12 for RIFF, size and WAVE, 8 for the fmt chunk
    // header, 20 for its record and 8 for the data chunk header.
    ASSERT_GE(file.size(), 48u);
    // "RIFF", size, "WAVE", "fmt " of 20 bytes, "data": no "fact" chunk.
    EXPECT_EQ(FourCC(file, 0), "RIFF");
    // The RIFF size counts everything after its first 8 bytes.
    EXPECT_EQ(Le32(file, 4), file.size() - 8);
    EXPECT_EQ(FourCC(file, 8), "WAVE");
    EXPECT_EQ(FourCC(file, 12), "fmt ");
    EXPECT_EQ(Le32(file, 16), 20u);
    // Bytes 20 to 40 are the fmt chunk body, compared whole with the expected record.
    const std::vector<uint8_t> record(file.begin() + 20, file.begin() + 40);
    const std::vector<uint8_t> gsmRecord = {0x31, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x59, 0x06,
                                            0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x01};
    EXPECT_EQ(record, gsmRecord);
    EXPECT_EQ(FourCC(file, 40), "data");
    const uint32_t dataSize = Le32(file, 44);
    EXPECT_EQ(dataSize, expectedData.size());
    // A data chunk of odd length is followed by one pad byte, so a single 65-byte block gives a
    // file of 48 + 65 + 1 = 114 bytes.
    EXPECT_EQ(file.size(), 48 + dataSize + (dataSize & 1));
    // The min keeps the copy inside the file if the stated size is larger than what was written,
    // so a short file shows as a failed comparison rather than a read past the end.
    const std::vector<uint8_t> data(file.begin() + 48,
                                    file.begin() + 48 + std::min<size_t>(dataSize, file.size() - 48));
    EXPECT_TRUE(data == expectedData) << "the blocks differ from libgsm's WAV49 encoding";
}

TEST_F(WaveFactory, FfmpegAndSoxDecodeTheGsmFileAtTheCodecsQuality) {
    const std::string out = Path("peer.wav");
    ASSERT_TRUE(CompressFile(Path("speech8k.wav"), out, *TagOnly(49)));
    const auto reference = speech_quality::LoadSamples(Path("speech8k.wav"));
    const std::string viaFfmpeg = Path("ffmpeg.raw");
    const std::string viaSox = Path("sox.raw");
    ASSERT_EQ(
        test_speech::Run({"ffmpeg", "-nostdin", "-y", "-i", out, "-f", "s16le", "-ac", "1", "-ar", "8000", viaFfmpeg}),
        0);
    ASSERT_EQ(test_speech::Run({"sox", out, "-t", "raw", "-e", "signed-integer", "-b", "16", viaSox}), 0);
    for (const auto& decoded : {viaFfmpeg, viaSox}) {
        const auto samples = speech_quality::LoadSamples(decoded);
        // The decoders give whole 320-sample blocks, the last one padded: 1000 reference samples
        // would come back as 1280.
        EXPECT_EQ(samples.size(), (reference.size() + 319) / 320 * 320) << decoded;
        const auto q = speech_quality::Measure(reference, samples);
        // The measured delay must be exactly zero for both tools, so each output lines up with the
        // source without shift.
        EXPECT_EQ(q.delay, 0) << decoded;
        // About 10 dB on espeak-ng speech.
        EXPECT_GT(q.segmentalSnrDb, 8.5) << decoded;
        EXPECT_LT(q.segmentalSnrDb, 12.5) << decoded;
    }
}

struct WalkCase {
    const char* file;
    double minimumSnrDb;
};

class WaveFactoryWalk : public WaveFactory, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WaveFactoryWalk, OtherRecordingFormatsReachGsmThroughEightBitPcm) {
    const WalkCase& c = GetParam();
    TDSWaveStreamFactory factory;
    // The target has only the tag; for the 11025 Hz and 44100 Hz stereo sources the factory must
    // also find the intermediate stages on its own.
    factory.SetTargetFormat(TagOnly(49).get());
    auto stream = factory.OpenReadStream(Path(c.file));
    ASSERT_TRUE(stream);
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream->GetFormat());
    ASSERT_NE(format, nullptr);
    // Fields are tag/channels/rate/bits; the bits field is known but 0 for the compressed format,
    // whereas "-" would mean unknown.
    EXPECT_EQ(Describe(format->WaveFormat()), "49/1/8000/0");
    // A read through conversion stages carries no fact chunk.
    EXPECT_FALSE(format->Fact().IsSet());
    // The reader and its stages.
    EXPECT_EQ(stream->ClassName(), std::string("TDSCombinedStream"));

    const auto gsm = ReadAll(*stream);
    // GSM blocks are 65 bytes, so the stream must end on a whole block.
    ASSERT_EQ(gsm.size() % 65, 0u);
    // Speech compared with the same sentence made by sox at 8000 Hz: the
    // resamplers differ and the walk passes 8 bits, which costs about 1 dB
    // against the direct road (measured: 9.2 dB against 10.3 dB).
    const auto reference = speech_quality::LoadSamples(Path("speech8k.wav"));
    const auto decoded = gsm_reference::Decode(gsm);
    // Lengths may differ by up to two 320-sample blocks, since the resampled take's length rounds
    // differently.
    EXPECT_NEAR(double(decoded.size()), double(reference.size()), 640.0);
    const auto q = speech_quality::Measure(reference, decoded);
    // A shift of up to 8 samples is allowed for the resamplers.
    EXPECT_LE(std::abs(q.delay), 8);
    EXPECT_GT(q.segmentalSnrDb, c.minimumSnrDb);
    // Records the measured SNR as a property of the test, which goes into the XML report.
    RecordProperty("segmental_snr_db", std::to_string(q.segmentalSnrDb));
}

// The 8000 Hz file needs only the codec stage and is held to a higher floor than the two resampled
// ones.
INSTANTIATE_TEST_SUITE_P(Cases, WaveFactoryWalk,
                         ::testing::Values(WalkCase{"speech11k.wav", 7.0}, WalkCase{"speech44k.wav", 7.0},
                                           WalkCase{"speech8k.wav", 9.0}),
                         [](const auto& info) {
                             // Test names are the file name before its first dot: "speech11k.wav"
                             // becomes "speech11k".
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(WaveFactory, ACompressedFileReadsAsPcmThroughADecodingStage) {
    const std::string gsmFile = Path("decode.wav");
    ASSERT_TRUE(CompressFile(Path("speech8k.wav"), gsmFile, *TagOnly(49)));
    TDSWaveStreamFactory factory;
    // Target tag 1 with nothing else set; the factory fills in one channel, 8000 Hz and 16 bits,
    // as Describe checks below.
    factory.SetTargetFormat(TagOnly(1).get());
    auto stream = factory.OpenReadStream(gsmFile);
    ASSERT_TRUE(stream);
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream->GetFormat());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(Describe(format->WaveFormat()), "1/1/8000/16");
    const auto pcm = Samples(ReadAll(*stream));
    const auto file = ReadFile(gsmFile);
    // The data chunk starts at byte 48 and its size is at byte 44, as laid out by the compression
    // road.
    const std::vector<uint8_t> blocks(file.begin() + 48, file.begin() + 48 + Le32(file, 44));
    // Bit-exact equality: the decoding stage must match libgsm's own WAV49 decoder, not just sound
    // alike.
    EXPECT_TRUE(pcm == gsm_reference::Decode(blocks));
}

TEST_F(WaveFactory, WithoutConversionTheReaderItselfComesBackWithItsFact) {
    // Runs once with no target and once with a target equal to the file's own format; neither
    // needs a conversion.
    for (bool sameTarget : {false, true}) {
        TDSWaveStreamFactory factory;
        if (sameTarget)
            factory.SetTargetFormat(Pcm(1, 8000, 16).get());
        auto stream = factory.OpenReadStream(Path("speech8k.wav"));
        ASSERT_TRUE(stream);
        // The file reader itself comes back, with no combining wrapper, so its fact is reachable.
        EXPECT_EQ(stream->ClassName(), std::string("TDSMMIOWaveStream"));
        auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream->GetFormat());
        ASSERT_NE(format, nullptr);
        const auto samples = speech_quality::LoadSamples(Path("speech8k.wav"));
        // The fact's sample count must match the number of samples in the file's data.
        EXPECT_EQ(format->Fact().SampleCount, samples.size());
        EXPECT_EQ(Samples(ReadAll(*stream)), samples);
    }
}

// With a thread stage in front (writing behind the caller) or without.
TEST_F(WaveFactory, AWriteChainConvertsBeforeTheFile) {
    const auto speech = speech_quality::LoadSamples(Path("speech8k.wav"));
    for (bool threaded : {false, true}) {
        const std::string out = Path("written.wav");
        {
            TFileStream file(out, TFileStream::fmCreate);
            ASSERT_TRUE(file.IsOpen());
            TDSTStream bytes(file);
            TDSWaveStreamFactory factory;
            factory.SetTargetFormat(TagOnly(49).get());
            // With UseThread the chain gets a stage that writes behind the caller.
            factory.UseThread = threaded;
            auto input = Pcm(1, 8000, 16);
            auto stream = factory.OpenWriteStream(bytes, *input);
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->ClassName(), std::string("TDSCombinedStream"));
            // The outer side takes the caller's format.
            auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream->GetFormat());
            ASSERT_NE(format, nullptr);
            // The caller writes in the format it passed in; the conversion to GSM happens inside
            // the chain.
            EXPECT_TRUE(format->WaveFormat().Equals(*input));
            // Written in odd pieces; the tail is flushed when the chain goes,
            // or by Finish, which tells whether it all arrived.
            WriteInOddPieces(*stream, speech);
            if (threaded) {
                EXPECT_TRUE(stream->Finish());
            }
        }
        const auto file = ReadFile(out);
        ASSERT_GE(file.size(), 48u);
        // The low 16 bits at offset 20 are the format tag of the written record.
        EXPECT_EQ(Le32(file, 20) & 0xFFFF, 49u);
        const std::vector<uint8_t> data(file.begin() + 48, file.begin() + 48 + Le32(file, 44));
        EXPECT_TRUE(data == gsm_reference::Encode(speech)) << (threaded ? "with" : "without") << " a thread stage";
    }
}

TEST_F(WaveFactory, FailuresGiveNothingAndLeaveNoFileOpen) {
    // A RIFF header with no valid chunk after WAVE. Each temporary ofstream closes at the end of
    // its statement, so neither is open when descriptors are counted.
    std::ofstream(Path("garbage.wav")) << "RIFF....WAVEnot a wave file at all";
    std::ofstream(Path("empty.wav")).close();
    struct Failure {
        std::string file;
        std::unique_ptr<TDSWaveFormat> target;
    };
    std::vector<Failure> failures;
    failures.push_back({Path("missing.wav"), TagOnly(49)});
    failures.push_back({Path("garbage.wav"), TagOnly(49)});
    // A null target: with nothing to convert to, an empty file must still fail.
    failures.push_back({Path("empty.wav"), nullptr});
    failures.push_back({Path("speech16k.wav"), TagOnly(49)}); // no conversion chain
    failures.push_back({Path("speech8k.wav"), TagOnly(85)});  // no such codec
    // Counted after the fixture files are closed, so any later rise means the factory left a
    // descriptor open.
    const size_t before = OpenDescriptors();
    for (const auto& f : failures) {
        TDSWaveStreamFactory factory;
        // Each case gets a fresh factory, so no setting carries over from the previous one.
        factory.SetTargetFormat(f.target.get());
        EXPECT_FALSE(factory.OpenReadStream(f.file)) << f.file;
        EXPECT_EQ(OpenDescriptors(), before) << f.file;
    }
    // And the successful road closes everything it opened.
    ASSERT_TRUE(CompressFile(Path("speech8k.wav"), Path("closed.wav"), *TagOnly(49)));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(WaveFactory, ACodecTailThatCannotBeWrittenFailsTheConversion) {
    // A tenth of a second stays in the codec stage's buffer until the end,
    // so the copy succeeds and only the last flush meets the full disk.
    const std::string in = Path("short.wav");
    // sox synthesizes 0.1 s of a 440 Hz sine at 8000 Hz: 800 samples, two and a half 320-sample
    // blocks.
    ASSERT_EQ(test_speech::Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", in, "synth", "0.1", "sine", "440"}),
              0);
    const std::string out = Path("tail.wav");
    std::string error;
    // Starts true, so only a false result or a caught exception can satisfy the expectation below.
    bool converted = true;
    {
        // The GSM 6.10 file's header (48 bytes) fits, its data does not.
        FileSizeLimit limit(48);
        // A failed write of the file raises the library's exception, which
        // the program turns into the same message as a false result.
        try {
            converted = ConvertWaveFile(in, out, *TagOnly(49), error);
        } catch (const EDSError&) {
            converted = false;
        }
    }
    // The limit object was destroyed at the end of the inner block, before this check.
    EXPECT_FALSE(converted) << "the lost tail was reported as success";
}

// A read chain with a thread stage reads ahead of the caller and delivers
// the same data as without.
TEST_F(WaveFactory, AReadChainWithAThreadStageDeliversTheSameData) {
    TDSWaveStreamFactory factory;
    factory.UseThread = true;
    // A smaller buffer time than the default of 3000 checked in the last test.
    factory.ThreadBufferTime = 100;
    auto stream = factory.OpenReadStream(Path("speech8k.wav"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ClassName(), std::string("TDSCombinedStream"));
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream->GetFormat());
    ASSERT_NE(format, nullptr);
    // No target is set, so the file's own PCM format comes through unchanged behind the thread
    // stage.
    EXPECT_EQ(Describe(format->WaveFormat()), "1/1/8000/16");
    // Sample-for-sample equality with the file shows that reading ahead neither drops nor reorders
    // data.
    EXPECT_EQ(Samples(ReadAll(*stream)), speech_quality::LoadSamples(Path("speech8k.wav")));
}

TEST_F(WaveFactory, AThreadStageNeedsACompleteFormat) {
    TMemoryStream memory;
    TDSTStream bytes(memory);
    // The byte stream's format has only a tag, so it is not complete.
    bytes.SetFormat(TagOnly(49).get());
    TDSWaveStreamFactory factory;
    factory.UseThread = true;
    // With UseThread set, opening a write chain onto a destination with an incomplete format
    // throws EDSError rather than returning null.
    EXPECT_THROW(factory.OpenWriteStream(bytes, *Pcm(1, 8000, 16)), EDSError);
    // Reset returns each setting checked below to its default: no thread, an empty target and a
    // buffer time of 3000.
    factory.Reset();
    EXPECT_FALSE(factory.UseThread);
    EXPECT_FALSE(factory.Target().HasAnyField());
    EXPECT_EQ(factory.ThreadBufferTime, 3000u);
}
