// The TrueSpeech driver of the codec manager: its format suggestions, its
// block-aligned and remainder conversions in both directions, and the
// compression road from a recording to a TrueSpeech WAVE file that ffmpeg
// decodes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "audio/UDSACM.h"
#include "audio/UDSObject.h"
#include "audio/WaveFileConversion.h"
#include "audio/acm/PcmDriver.h"
#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechDriver.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"
#include "truespeech_test_support.h"

using namespace acm;
using truespeech::kFrameBytes;
using truespeech::kFrameSamples;

namespace {

// Only the tag is set; every other field keeps the record's default, so it serves as a template
// for suggest.
TWaveFormatRecord templateWithTag(uint16_t tag) {
    TWaveFormatRecord t;
    t.formatTag = tag;
    return t;
}

std::vector<int16_t> speechLike(size_t n) {
    // Two harmonics with a slow vibrato: voiced enough for every search path.
    std::vector<int16_t> x(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        phase += 2.0 * 3.14159265358979 * (140.0 + 20.0 * std::sin(double(i) / 900.0)) / 8000.0;
        x[i] = int16_t(6000.0 * std::sin(phase) + 2500.0 * std::sin(3.0 * phase + 0.5));
    }
    return x;
}

// Little-endian 16-bit bytes, low byte first: -2 becomes FE FF.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& x) {
    std::vector<uint8_t> b;
    for (int16_t s : x) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

std::vector<int16_t> samples16(const std::vector<uint8_t>& b) {
    std::vector<int16_t> x(b.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
    return x;
}

// The outcome of one convert call: success, bytes used on each side, and the output cut to what
// was written.
struct Conversion {
    bool ok = false;
    CodecStream::Used used;
    std::vector<uint8_t> output;
};

Conversion convert(CodecStream& stream, const std::vector<uint8_t>& input, uint32_t room, bool blockAlign) {
    Conversion c;
    // The 0xEE fill marks bytes the codec did not write; the output is then cut to
    // used.destination.
    c.output.assign(room, 0xEE);
    c.ok = stream.convert(input.data(), uint32_t(input.size()), c.output.data(), room, blockAlign, c.used);
    c.output.resize(c.used.destination);
    return c;
}

std::unique_ptr<CodecStream> openEncoder(uint16_t bits = 16) {
    // Opens an encoder from mono 8000 Hz PCM, of 16 or 8 bits per sample, to the TrueSpeech
    // record.
    return trueSpeechDriver().open(makePcm(1, 8000, bits), trueSpeechFormat(), true);
}

} // namespace

TEST(TrueSpeechDriver, FormatRecordIsTheTag34Layout) {
    // An oversized buffer filled with 0xEE: toBytes must write the 22-byte record and zero the
    // rest of the 50 bytes, or a leftover 0xEE fails the comparison.
    std::vector<uint8_t> bytes(50, 0xEE);
    ASSERT_TRUE(trueSpeechFormat().toBytes(bytes.data(), uint32_t(bytes.size())));
    std::vector<uint8_t> expected = {0x22, 0x00, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x2B, 0x04, 0x00,
                                     0x00, 0x20, 0x00, 0x01, 0x00, 0x20, 0x00, 0x01, 0x00, 0xF0, 0x00};
    expected.resize(50, 0);
    EXPECT_EQ(bytes, expected);
    // 50 is also what the driver reports as its largest record.
    EXPECT_EQ(trueSpeechDriver().maxFormatSize(), 50u);
}

TEST(TrueSpeechDriver, SuggestsOnlyWhatItConverts) {
    // The restrict bits decide which template fields must hold; with kRestrictTag alone the driver
    // picks channels and rate itself.
    const TWaveFormatRecord tag34 = templateWithTag(kTagTrueSpeech);
    TWaveFormatRecord pcm8Template = templateWithTag(kTagPcm);
    pcm8Template.bitsPerSample = 8;
    TWaveFormatRecord stereo34 = tag34;
    stereo34.channels = 2;
    TWaveFormatRecord mono34 = tag34;
    mono34.channels = 1;
    mono34.samplesPerSec = 8000;
    struct Case {
        const char* name;
        TWaveFormatRecord source;
        TWaveFormatRecord templ;
        uint32_t restrict;
        std::optional<TWaveFormatRecord> expected;
    };
    // Only mono 8000 Hz PCM of 8 or 16 bits encodes, and decoding goes only to that PCM; a stereo
    // or 11025 Hz request, another tag, or no tag restriction gives nothing.
    const Case cases[] = {
        {"16-bit PCM to tag 34", makePcm(1, 8000, 16), tag34, kRestrictTag, trueSpeechFormat()},
        {"8-bit PCM to tag 34", makePcm(1, 8000, 8), tag34, kRestrictTag, trueSpeechFormat()},
        {"restricted fields that hold", makePcm(1, 8000, 16), mono34,
         kRestrictTag | kRestrictChannels | kRestrictSamplesPerSec, trueSpeechFormat()},
        {"stereo asked for", makePcm(1, 8000, 16), stereo34, kRestrictTag | kRestrictChannels, std::nullopt},
        {"11025 Hz source", makePcm(1, 11025, 16), tag34, kRestrictTag, std::nullopt},
        {"stereo source", makePcm(2, 8000, 16), tag34, kRestrictTag, std::nullopt},
        {"tag not restricted", makePcm(1, 8000, 16), tag34, 0, std::nullopt},
        {"GSM asked for", makePcm(1, 8000, 16), templateWithTag(kTagGsm610), kRestrictTag, std::nullopt},
        {"decoding to PCM", trueSpeechFormat(), templateWithTag(kTagPcm), kRestrictTag, makePcm(1, 8000, 16)},
        {"decoding to 8-bit PCM", trueSpeechFormat(), pcm8Template, kRestrictTag | kRestrictBitsPerSample,
         makePcm(1, 8000, 8)},
        {"decoding to 11025 Hz", trueSpeechFormat(), makePcm(1, 11025, 16), kRestrictTag | kRestrictSamplesPerSec,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trueSpeechDriver().suggest(c.source, c.templ, c.restrict), c.expected) << c.name;
}

TEST(TrueSpeechDriver, TheManagerReachesTheDriver) {
    // The source record goes into an 18-byte buffer; the destination has 64 bytes, more than the
    // 50-byte record the manager writes back.
    std::vector<uint8_t> source(18, 0);
    ASSERT_TRUE(makePcm(1, 8000, 16).toBytes(source.data(), uint32_t(source.size())));
    std::vector<uint8_t> destination(64, 0);
    ASSERT_TRUE(templateWithTag(kTagTrueSpeech).toBytes(destination.data(), uint32_t(destination.size())));
    // The null first argument leaves the choice of driver to the manager; only the tag flag
    // restricts the suggestion.
    ASSERT_EQ(acmFormatSuggest(nullptr, source.data(), destination.data(), uint32_t(destination.size()),
                               ACM_FORMATSUGGESTF_WFORMATTAG),
              MMSYSERR_NOERROR);
    EXPECT_EQ(TWaveFormatRecord::fromBytes(destination.data()), trueSpeechFormat());
}

TEST(TrueSpeechDriver, OpensOnlyTheTwoDirections) {
    const CodecDriver& d = trueSpeechDriver();
    // Both directions open for 8- and 16-bit mono 8000 Hz PCM; another rate, stereo or PCM to PCM
    // returns null.
    EXPECT_NE(d.open(makePcm(1, 8000, 16), trueSpeechFormat(), false), nullptr);
    EXPECT_NE(d.open(makePcm(1, 8000, 8), trueSpeechFormat(), false), nullptr);
    EXPECT_NE(d.open(trueSpeechFormat(), makePcm(1, 8000, 16), false), nullptr);
    EXPECT_NE(d.open(trueSpeechFormat(), makePcm(1, 8000, 8), false), nullptr);
    EXPECT_EQ(d.open(makePcm(1, 11025, 16), trueSpeechFormat(), false), nullptr);
    EXPECT_EQ(d.open(makePcm(2, 8000, 16), trueSpeechFormat(), false), nullptr);
    EXPECT_EQ(d.open(trueSpeechFormat(), makePcm(2, 8000, 16), false), nullptr);
    EXPECT_EQ(d.open(makePcm(1, 8000, 16), makePcm(1, 8000, 8), false), nullptr);
}

TEST(TrueSpeechDriver, SizeEstimatesCountWholeFrames) {
    auto encoder = openEncoder();
    auto decoder = trueSpeechDriver().open(trueSpeechFormat(), makePcm(1, 8000, 16), true);
    ASSERT_TRUE(encoder && decoder);
    struct Case {
        CodecStream* stream;
        uint32_t source;
        uint32_t destination;
        uint32_t sourceFor; // source bytes for that destination size
    };
    // 481 bytes are 240.5 samples, rounded up to two frames (64 bytes), and 64 bytes need 960
    // source bytes. 8192 bytes are 4096 samples, 17.07 frames rounded to 18, so 576 bytes, which
    // need 18 × 480 = 8640. Decoding, 33 bytes count as two frames (960 PCM bytes), and 8192 bytes
    // are 256 frames, 256 × 480 = 122880.
    const Case cases[] = {
        {encoder.get(), 480, 32, 480},       {encoder.get(), 481, 64, 960},
        {encoder.get(), 8192, 576, 8640},    {encoder.get(), 0, 0, 0},
        {decoder.get(), 32, 480, 32},        {decoder.get(), 33, 960, 64},
        {decoder.get(), 8192, 122880, 8192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stream->destinationSizeFor(c.source), c.destination) << c.source;
        EXPECT_EQ(c.stream->sourceSizeFor(c.destination), c.sourceFor) << c.destination;
    }
}

// Whole blocks convert 240 samples into 32 bytes; a remainder waits for a
// conversion without block alignment, which completes it with silence. A
// take handed over in one piece gives the frames of encodeTake.
TEST(TrueSpeechDriver, EncodingTakesWholeBlocksAndPadsTheRemainder) {
    // Ten whole frames plus 100 samples, so 200 bytes are left over after the aligned pass.
    const std::vector<int16_t> take = speechLike(10 * kFrameSamples + 100);
    const std::vector<uint8_t> input = pcm16(take);
    auto encoder = openEncoder();
    ASSERT_NE(encoder, nullptr);

    Conversion aligned = convert(*encoder, input, 8192, true);
    ASSERT_TRUE(aligned.ok);
    // 4800 bytes in and 320 out; the 200-byte remainder is left unused.
    EXPECT_EQ(aligned.used.source, 10u * 480);
    EXPECT_EQ(aligned.used.destination, 10u * 32);

    const std::vector<uint8_t> rest(input.begin() + 4800, input.end());
    Conversion stillAligned = convert(*encoder, rest, 8192, true);
    EXPECT_TRUE(stillAligned.ok);
    // With block alignment, a remainder shorter than one frame is not taken, yet the call still
    // succeeds with nothing used.
    EXPECT_EQ(stillAligned.used.source, 0u);
    EXPECT_EQ(stillAligned.used.destination, 0u);

    Conversion tail = convert(*encoder, rest, 8192, false);
    ASSERT_TRUE(tail.ok);
    EXPECT_EQ(tail.used.source, 200u);
    // The 100 leftover samples become one 32-byte frame completed with silence.
    EXPECT_EQ(tail.used.destination, 32u);

    std::vector<uint8_t> frames = aligned.output;
    frames.insert(frames.end(), tail.output.begin(), tail.output.end());
    EXPECT_EQ(frames, truespeech::encodeTake(take.data(), take.size()));
}

TEST(TrueSpeechDriver, EncodingStopsWhereTheDestinationIsFull) {
    const std::vector<uint8_t> input = pcm16(speechLike(5 * kFrameSamples + 7));
    auto encoder = openEncoder();
    // Room for two frames and 31 bytes: a third frame does not fit, so the encoder stops after 960
    // source bytes and leaves the spare 31 bytes unwritten.
    Conversion c = convert(*encoder, input, 2 * 32 + 31, false);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.used.source, 2u * 480);
    EXPECT_EQ(c.used.destination, 64u);
}

TEST(TrueSpeechDriver, EightBitPcmEncodesAsItsSixteenBitEquivalent) {
    std::vector<int16_t> take = speechLike(4 * kFrameSamples);
    std::vector<uint8_t> eightBit;
    for (int16_t& s : take) {
        // 8-bit PCM is unsigned with 128 as zero, and both versions keep only the high byte: s =
        // 1000 gives 3, so byte 131 and 16-bit 768; s = -1000 gives -4, so byte 124 and -1024.
        eightBit.push_back(uint8_t((s >> 8) + 128));
        s = int16_t((s >> 8) * 256);
    }
    auto encoder8 = openEncoder(8);
    auto encoder16 = openEncoder(16);
    // Block-aligned over four whole frames, so no padding takes part in either conversion.
    EXPECT_EQ(convert(*encoder8, eightBit, 8192, true).output, convert(*encoder16, pcm16(take), 8192, true).output);
}

TEST(TrueSpeechDriver, DecodingInPiecesKeepsTheDecoderState) {
    const std::vector<int16_t> take = speechLike(5 * kFrameSamples);
    const std::vector<uint8_t> frames = truespeech::encodeTake(take.data(), take.size());
    auto whole = trueSpeechDriver().open(trueSpeechFormat(), makePcm(1, 8000, 16), true);
    auto pieces = trueSpeechDriver().open(trueSpeechFormat(), makePcm(1, 8000, 16), true);
    const Conversion once = convert(*whole, frames, 8192, true);
    std::vector<uint8_t> joined;
    // Pieces of two frames (64 bytes), the last piece one frame; the decoder must carry its state
    // across calls to match the single call.
    for (size_t at = 0; at < frames.size(); at += 2 * kFrameBytes) {
        const std::vector<uint8_t> piece(frames.begin() + long(at),
                                         frames.begin() + long(std::min(frames.size(), at + 2 * kFrameBytes)));
        const Conversion c = convert(*pieces, piece, 8192, true);
        joined.insert(joined.end(), c.output.begin(), c.output.end());
    }
    // Five frames of 240 samples, 2 bytes each.
    EXPECT_EQ(joined.size(), size_t(5 * kFrameSamples * 2));
    EXPECT_EQ(joined, once.output);
}

TEST(TrueSpeechDriver, DecodingGivesTheDecoderOutputAndDropsAPartialFrame) {
    const std::vector<uint8_t> frames = truespeech::encodeTake(speechLike(3 * kFrameSamples).data(), 3 * kFrameSamples);
    std::vector<int16_t> expected(3 * kFrameSamples);
    truespeech::Decoder reference;
    // The reference output comes from one decoder fed the three frames in order.
    for (int i = 0; i < 3; ++i)
        reference.decodeFrame(frames.data() + i * kFrameBytes, expected.data() + i * kFrameSamples);

    struct Case {
        uint16_t bits;
        bool blockAlign;
        uint32_t partial; // stray bytes after the whole frames
    };
    // With block alignment the stray bytes stay unused; without it they are consumed but add no
    // samples. 10 and 31 bytes are both less than one 32-byte frame.
    for (const Case c : {Case{16, true, 0}, Case{16, false, 10}, Case{8, false, 31}, Case{16, true, 31}}) {
        auto decoder = trueSpeechDriver().open(trueSpeechFormat(), makePcm(1, 8000, c.bits), true);
        std::vector<uint8_t> input = frames;
        input.resize(input.size() + c.partial, 0x5A);
        Conversion d = convert(*decoder, input, 8192, c.blockAlign);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.used.source, uint32_t(frames.size()) + (c.blockAlign ? 0 : c.partial));
        ASSERT_EQ(d.output.size(), size_t(3 * kFrameSamples * c.bits / 8));
        for (size_t i = 0; i < expected.size(); ++i) {
            // 8-bit output is brought back to the 16-bit scale by removing the 128 offset and
            // multiplying by 256.
            const int got = c.bits == 16 ? samples16(d.output)[i] : (d.output[i] - 128) * 256;
            // 16-bit output must match exactly; 8-bit output may be off by one 8-bit step, 256.
            ASSERT_NEAR(got, expected[i], c.bits == 16 ? 0 : 256) << i;
        }
    }
}

// The compression road of the program: a recording (8000 Hz, or 11025 Hz
// reached through the negotiation walk) to a tag-34 WAVE file, which ffmpeg
// decodes to speech of the take's length rounded up to whole frames.
TEST(TrueSpeechDriver, CompressedRecordingDecodesInFfmpegAtTheTakesLength) {
    truespeech_test::TempDir dir;
    ASSERT_TRUE(dir.valid());
    struct Case {
        const char* name;
        std::vector<std::string> format;
    };
    const Case cases[] = {
        {"8000 Hz", {"-r", "8000", "-c", "1", "-b", "16"}},
        {"11025 Hz", {"-r", "11025", "-c", "1", "-b", "16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string recording = dir.file("recording.wav");
        const std::string compressed = dir.file("compressed.wav");
        ASSERT_TRUE(test_speech::MakeSpeech(dir.file(""), recording, test_speech::DefaultSentence(), c.format));

        TDSWaveFormat target;
        // Only the tag is set; for the 11025 Hz recording the conversion has to find its own way
        // to 8000 Hz.
        target.SetFormatTag(kTagTrueSpeech);
        std::string error;
        ASSERT_TRUE(ConvertWaveFile(recording, compressed, target, error)) << error;
        const std::vector<uint8_t> file = truespeech_test::readBytes(compressed);
        ASSERT_GT(file.size(), 70u);
        // Bytes 20 and 21 hold the fmt record's format tag, read little-endian.
        EXPECT_EQ(file[20] | file[21] << 8, kTagTrueSpeech);

        const std::vector<int16_t> decoded = truespeech_test::decodeWithFfmpeg(compressed, dir.file("decoded.raw"));
        // The take at 8000 Hz: the recording itself, or the 11025 Hz one
        // resampled by sox.
        const std::string take8k = dir.file("take8k.wav");
        // -D turns off sox's dither, so the reference is the recording at 8000 Hz with no added
        // noise.
        ASSERT_EQ(test_speech::Run({"sox", "-D", recording, "-r", "8000", "-b", "16", take8k}), 0);
        const std::vector<int16_t> take = speech_quality::LoadSamples(take8k);
        // Frames round up: 241 samples need two frames, 480 samples.
        const size_t frames = (take.size() + kFrameSamples - 1) / kFrameSamples;
        // At 8000 Hz the length must be exact; after resampling it may differ by two frames, 480
        // samples.
        EXPECT_NEAR(double(decoded.size()), double(frames * kFrameSamples), c.format[1] == "8000" ? 0.0 : 480.0);
        const speech_quality::Quality q = speech_quality::Measure(take, decoded);
        // The resampled road is held to a lower floor, 6 dB against 10.
        EXPECT_GT(q.segmentalSnrDb, c.format[1] == "8000" ? 10.0 : 6.0);
        // Printed so the measured quality and delay show in the test log.
        std::printf("%s: %zu samples decoded, segmental SNR %.2f dB (delay %d)\n", c.name, decoded.size(),
                    q.segmentalSnrDb, q.delay);
    }
}
