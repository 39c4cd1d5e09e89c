// The in-process codec manager and its PCM and GSM 6.10 drivers, driven
// through the manager's eight operations the way the conversion stages use
// them.

#include "audio/UDSACM.h"
#include "audio/UDSObject.h"
#include "audio/acm/Gsm610Driver.h"
#include "audio/acm/PcmDriver.h"
#include "support/GsmReference.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

using acm::makePcm;

namespace {

// Serializes a record into a zero-filled buffer of `capacity` bytes, 64 by default. A failed
// toBytes only marks the test as failed; the buffer is still returned.
std::vector<uint8_t> Bytes(const TWaveFormatRecord& f, uint32_t capacity = 64) {
    std::vector<uint8_t> b(capacity, 0);
    EXPECT_TRUE(f.toBytes(b.data(), capacity));
    return b;
}

// Both records are written into 64-byte buffers, but `capacity` is the size the manager is told it
// may write into the destination. The destination buffer starts as the template, so restricted
// fields are read from it, and the suggestion is parsed back from that same buffer. Any result
// other than MMSYSERR_NOERROR becomes nullopt.
std::optional<TWaveFormatRecord> Suggest(const TWaveFormatRecord& source, const TWaveFormatRecord& templ,
                                         uint32_t flags, uint32_t capacity = 64) {
    auto src = Bytes(source);
    auto dst = Bytes(templ);
    if (acmFormatSuggest(nullptr, src.data(), dst.data(), capacity, flags) != MMSYSERR_NOERROR)
        return std::nullopt;
    return TWaveFormatRecord::fromBytes(dst.data());
}

// Writes each sample low byte first. For example, -2 (bit pattern 0xFFFE) becomes FE FF.
std::vector<uint8_t> SamplesToBytes(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(s[i]);
        // Converting to uint16_t before the shift yields the high byte without depending on how a
        // negative signed value shifts right.
        b[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s[i]) >> 8);
    }
    return b;
}

// The size is halved with truncation, so an odd trailing byte is ignored. Each byte pair is read
// low byte first, and the int16_t cast turns 0xFFFE back into -2.
std::vector<int16_t> BytesToSamples(const std::vector<uint8_t>& b) {
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

// `amplitude` is a fraction of full scale, so 0.3 gives a peak near 9830. The phase starts at
// zero, so the first sample is 0.
std::vector<int16_t> Sine(double hz, uint32_t rate, size_t count, double amplitude = 0.3) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// One open manager stream with one prepared header over two buffers, used
// like a conversion stage uses it.
class Converter {
public:
    // On a failed open it returns at once, leaving `stream_` null and both buffers empty.
    // Otherwise the destination buffer is sized by the manager's own estimate for `sourceBuffer`
    // bytes (8192 PCM bytes to GSM gives 845). The header is prepared once, with both full buffer
    // lengths.
    Converter(const TWaveFormatRecord& source, const TWaveFormatRecord& destination, uint32_t sourceBuffer = 8192) {
        auto s = Bytes(source);
        auto d = Bytes(destination);
        opened_ = acmStreamOpen(&stream_, nullptr, s.data(), d.data(), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
        if (opened_ != MMSYSERR_NOERROR)
            return;
        uint32_t dstSize = 0;
        EXPECT_EQ(acmStreamSize(stream_, sourceBuffer, &dstSize, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
        src_.resize(sourceBuffer);
        dst_.resize(dstSize);
        header_.pbSrc = src_.data();
        header_.cbSrcLength = sourceBuffer;
        header_.pbDst = dst_.data();
        header_.cbDstLength = dstSize;
        EXPECT_EQ(acmStreamPrepareHeader(stream_, &header_, 0), MMSYSERR_NOERROR);
    }
    // Does nothing for a stream that never opened.
    ~Converter() {
        if (!stream_)
            return;
        // Convert leaves cbSrcLength at the last held count, and unpreparation is refused when
        // lengths differ from preparation. It is therefore reset to the full prepared length
        // first.
        header_.cbSrcLength = static_cast<uint32_t>(src_.size());
        EXPECT_EQ(acmStreamUnprepareHeader(stream_, &header_, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamClose(stream_, 0), MMSYSERR_NOERROR);
    }
    // Both the success code and a non-null handle are required.
    bool opened() const { return opened_ == MMSYSERR_NOERROR && stream_ != nullptr; }

    // Feeds the input in pieces of at most `piece` bytes: block-aligned
    // conversions, leftovers carried to the next piece; at the end, end
    // conversions until the codec has released everything.
    std::vector<uint8_t> ConvertAll(const std::vector<uint8_t>& input, uint32_t piece) {
        std::vector<uint8_t> out;
        size_t pos = 0;
        uint32_t held = 0;
        while (pos < input.size()) {
            // The amount taken is bounded by what input remains, by the piece size and by the free
            // room after the held bytes. With pieces of 641 bytes and 640-byte GSM blocks, the
            // first conversion uses 640 bytes and keeps 1. The next piece then brings held to 642.
            const uint32_t take =
                static_cast<uint32_t>(std::min<size_t>({input.size() - pos, piece, src_.size() - held}));
            std::copy_n(input.begin() + pos, take, src_.begin() + held);
            pos += take;
            held += take;
            Convert(held, ACM_STREAMCONVERTF_BLOCKALIGN, out);
        }
        // Runs at least one end conversion even when nothing is held, so the codec can release
        // buffered output. It stops after the first end conversion that produces nothing.
        do {
            Convert(held, ACM_STREAMCONVERTF_END, out);
        } while (header_.cbDstLengthUsed > 0);
        // By then the end conversions must have consumed every carried byte.
        EXPECT_EQ(held, 0u);
        return out;
    }

    // The source length is set to the held count, which must not exceed the prepared length. The
    // output produced is appended, and unused bytes are moved to the front of the source buffer
    // for the next call. For example, with 700 held and 640 used, 60 bytes move to the start and
    // held becomes 60.
    void Convert(uint32_t& held, uint32_t flags, std::vector<uint8_t>& out) {
        header_.cbSrcLength = held;
        EXPECT_EQ(acmStreamConvert(stream_, &header_, flags), MMSYSERR_NOERROR);
        EXPECT_LE(header_.cbSrcLengthUsed, held);
        EXPECT_LE(header_.cbDstLengthUsed, dst_.size());
        out.insert(out.end(), dst_.begin(), dst_.begin() + header_.cbDstLengthUsed);
        // A forward move into the buffer's start is valid even though the ranges overlap, because
        // the destination begins before the source.
        std::move(src_.begin() + header_.cbSrcLengthUsed, src_.begin() + held, src_.begin());
        held -= header_.cbSrcLengthUsed;
    }

    HACMSTREAM stream() const { return stream_; }
    // Lets a test set lengths on the prepared header and call acmStreamConvert directly, bypassing
    // Convert's carrying of leftovers.
    ACMSTREAMHEADER& header() { return header_; }

private:
    // Holds a failure code until the constructor stores the result of acmStreamOpen.
    uint32_t opened_ = ACMERR_NOTPOSSIBLE;
    HACMSTREAM stream_ = nullptr;
    // Prepared in the constructor and unprepared in the destructor, both times with the full
    // buffer lengths.
    ACMSTREAMHEADER header_;
    std::vector<uint8_t> src_;
    std::vector<uint8_t> dst_;
};

class SpeechFolder : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder name includes the process id, so concurrent runs
    // do not share files. The generated speech is loaded once into samples that every test of the
    // fixture reads through `speech_`.
    static void SetUpTestSuite() {
        folder_ = new std::string(std::filesystem::temp_directory_path() / ("acm_manager_" + std::to_string(getpid())));
        std::filesystem::create_directories(*folder_);
        const std::string path = *folder_ + "/speech.wav";
        ASSERT_TRUE(test_speech::MakeSpeech(*folder_, path));
        speech_ = new std::vector<int16_t>(speech_quality::LoadSamples(path));
    }
    static void TearDownTestSuite() {
        // Removes the folder together with the generated speech file before the shared objects are
        // freed.
        std::filesystem::remove_all(*folder_);
        delete folder_;
        delete speech_;
    }
    static std::string* folder_;
    static std::vector<int16_t>* speech_;
};
std::string* SpeechFolder::folder_ = nullptr;
std::vector<int16_t>* SpeechFolder::speech_ = nullptr;

} // namespace

// The largest-format metric must cover the GSM record and agree with HDSACM::MaxFormatSize(). An
// unrecognised metric index must fail.
TEST(AcmMetrics, LargestFormatIsTheGsmRecord) {
    uint32_t size = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_NOERROR);
    EXPECT_GE(size, acm::gsm610Format().recordSize());
    EXPECT_EQ(HDSACM::MaxFormatSize(), size);
    EXPECT_NE(acmMetrics(nullptr, 51, &size), MMSYSERR_NOERROR);
}

TEST(AcmFormatRecord, GsmRecordBytesAreTheWav49Layout) {
    // A capacity of exactly 20 bytes must suffice: the GSM record is larger than the 18-byte PCM
    // record because it carries extra bytes.
    const auto b = Bytes(acm::gsm610Format(), 20);
    const std::vector<uint8_t> expected = {0x31, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x59, 0x06,
                                           0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x01};
    EXPECT_EQ(b, expected);
    // Parsing the written bytes must give back a record equal to the original.
    EXPECT_EQ(TWaveFormatRecord::fromBytes(b.data()), acm::gsm610Format());
    // A PCM record is written with cbSize 0 and read without extra bytes.
    TWaveFormatRecord pcm = makePcm(1, 8000, 16);
    EXPECT_EQ(pcm.recordSize(), 18u);
    std::vector<uint8_t> tooSmall(17);
    // Writing must report failure when only 19 bytes are said to be available, one short of the
    // GSM record.
    EXPECT_FALSE(acm::gsm610Format().toBytes(tooSmall.data(), 19));
}

// An empty `expected` means the suggestion must fail.
struct SuggestCase {
    const char* name;
    TWaveFormatRecord source;
    TWaveFormatRecord templ;
    uint32_t flags;
    std::optional<TWaveFormatRecord> expected;
};

// Builds a template where only the given fields are set, defaulting to 0. Which of them count is
// decided by the flags passed alongside.
TWaveFormatRecord Tag(uint16_t tag, uint16_t channels = 0, uint32_t rate = 0, uint16_t bits = 0) {
    TWaveFormatRecord r;
    r.formatTag = tag;
    r.channels = channels;
    r.samplesPerSec = rate;
    r.bitsPerSample = bits;
    return r;
}

class AcmSuggest : public ::testing::TestWithParam<SuggestCase> {};

// Success and failure must match the case. On success the whole suggested record must equal the
// expected one, including the fields the driver filled in.
TEST_P(AcmSuggest, HonoursRestrictedFieldsAndFillsTheRest) {
    const SuggestCase& c = GetParam();
    const auto result = Suggest(c.source, c.templ, c.flags);
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (c.expected) {
        EXPECT_EQ(*result, *c.expected);
    }
}

// Each flag marks one template field as restricted, so the suggestion must keep that field's
// value.
constexpr uint32_t kTag = ACM_FORMATSUGGESTF_WFORMATTAG;
constexpr uint32_t kCh = ACM_FORMATSUGGESTF_NCHANNELS;
constexpr uint32_t kRate = ACM_FORMATSUGGESTF_NSAMPLESPERSEC;
constexpr uint32_t kBits = ACM_FORMATSUGGESTF_WBITSPERSAMPLE;

// The cases show that only 8000 Hz mono PCM at 8 or 16 bits yields GSM. PCM-to-PCM takes
// restricted fields from the template and the rest from the source; for example, 44100 Hz stereo
// restricted to one channel keeps 44100 Hz and 16 bits. Sources at 48000 Hz are accepted, while
// 16000 Hz targets and 12-bit sources are refused. Each case is named by its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcmSuggest,
    ::testing::Values(
        SuggestCase{"Gsm_from_8k16mono", makePcm(1, 8000, 16), Tag(49), kTag, acm::gsm610Format()},
        SuggestCase{"Gsm_from_8k8mono", makePcm(1, 8000, 8), Tag(49), kTag, acm::gsm610Format()},
        SuggestCase{"Gsm_refuses_11025", makePcm(1, 11025, 16), Tag(49), kTag, std::nullopt},
        SuggestCase{"Gsm_refuses_stereo", makePcm(2, 8000, 16), Tag(49), kTag, std::nullopt},
        SuggestCase{"Gsm_refuses_restricted_stereo", makePcm(1, 8000, 16), Tag(49, 2), kTag | kCh, std::nullopt},
        SuggestCase{"Gsm_decodes_to_16bit", acm::gsm610Format(), Tag(1), kTag, makePcm(1, 8000, 16)},
        SuggestCase{"Gsm_decodes_to_8bit_when_asked", acm::gsm610Format(), Tag(1, 0, 0, 8), kTag | kBits,
                    makePcm(1, 8000, 8)},
        SuggestCase{"Gsm_will_not_decode_to_11025", acm::gsm610Format(), Tag(1, 0, 11025), kTag | kRate, std::nullopt},
        SuggestCase{"Pcm_keeps_unrestricted_fields", makePcm(2, 44100, 16), Tag(1, 1), kTag | kCh,
                    makePcm(1, 44100, 16)},
        SuggestCase{"Pcm_takes_restricted_fields", makePcm(1, 22050, 8), Tag(1, 0, 8000, 16), kTag | kRate | kBits,
                    makePcm(1, 8000, 16)},
        SuggestCase{"Pcm_confirms_complete", makePcm(1, 8000, 16), Tag(1, 1, 8000, 16), kTag | kCh | kRate | kBits,
                    makePcm(1, 8000, 16)},
        SuggestCase{"Pcm_48000_supported", makePcm(2, 48000, 16), Tag(1, 1, 8000), kTag | kCh | kRate,
                    makePcm(1, 8000, 16)},
        SuggestCase{"Pcm_refuses_16000", makePcm(1, 8000, 16), Tag(1, 0, 16000), kTag | kRate, std::nullopt},
        SuggestCase{"Pcm_refuses_12bit_source", makePcm(1, 8000, 12), Tag(1), kTag, std::nullopt},
        SuggestCase{"Nobody_knows_tag_85", makePcm(1, 8000, 16), Tag(85), kTag, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcmSuggestContract, ReportsFailureWhenTheRecordDoesNotFitOrArgumentsAreWrong) {
    // The GSM record needs 20 bytes, so a capacity of 19 fails and 20 succeeds.
    EXPECT_FALSE(Suggest(makePcm(1, 8000, 16), Tag(49), kTag, 19).has_value());
    EXPECT_TRUE(Suggest(makePcm(1, 8000, 16), Tag(49), kTag, 20).has_value());
    auto src = Bytes(makePcm(1, 8000, 16));
    auto dst = Bytes(Tag(49));
    // An extra bit outside the accepted suggestion flags must be rejected as an invalid flag, not
    // ignored.
    EXPECT_EQ(acmFormatSuggest(nullptr, src.data(), dst.data(), 64, kTag | 0x1), MMSYSERR_INVALFLAG);
    EXPECT_NE(acmFormatSuggest(nullptr, nullptr, dst.data(), 64, kTag), MMSYSERR_NOERROR);
}

// A stream opens only when one driver covers the whole pair, including a single PCM stream that
// changes rate, channels and bit depth together. GSM to GSM, GSM to stereo and a 16000 Hz source
// are refused.
TEST(AcmStreamOpen, OpensOnlyPairsThatADriverConverts) {
    struct Pair {
        TWaveFormatRecord source, destination;
        bool opens;
    };
    const std::vector<Pair> pairs = {
        {makePcm(1, 8000, 16), acm::gsm610Format(), true},    {acm::gsm610Format(), makePcm(1, 8000, 8), true},
        {makePcm(2, 44100, 16), makePcm(1, 8000, 8), true},   {makePcm(1, 11025, 16), acm::gsm610Format(), false},
        {acm::gsm610Format(), acm::gsm610Format(), false},    {acm::gsm610Format(), makePcm(2, 8000, 16), false},
        {makePcm(1, 16000, 16), makePcm(1, 8000, 16), false},
    };
    for (const auto& p : pairs) {
        auto s = Bytes(p.source);
        auto d = Bytes(p.destination);
        HACMSTREAM h = nullptr;
        const uint32_t result = acmStreamOpen(&h, nullptr, s.data(), d.data(), nullptr, 0, 0, 0);
        // On failure the source tag and rate are printed to identify the pair.
        EXPECT_EQ(result == MMSYSERR_NOERROR, p.opens) << p.source.formatTag << "/" << p.source.samplesPerSec;
        EXPECT_EQ(h != nullptr, p.opens);
        // Only a handle that was actually returned is closed, so each stream that opens is
        // released before the next pair.
        if (h) {
            EXPECT_EQ(acmStreamClose(h, 0), MMSYSERR_NOERROR);
        }
    }
}

// The buffers hold two GSM blocks: 1280 PCM bytes (2 × 640) and 130 GSM bytes (2 × 65). Conversion
// requires preparation, preparing twice is refused, and unpreparing demands the original lengths.
// Closing a null handle is reported as an invalid handle.
TEST(AcmStreamHeader, PreparationGuardsConversionAndUnpreparation) {
    auto s = Bytes(makePcm(1, 8000, 16));
    auto d = Bytes(acm::gsm610Format());
    HACMSTREAM h = nullptr;
    ASSERT_EQ(acmStreamOpen(&h, nullptr, s.data(), d.data(), nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    std::vector<uint8_t> src(1280), dst(130);
    ACMSTREAMHEADER header;
    header.pbSrc = src.data();
    header.cbSrcLength = 1280;
    header.pbDst = dst.data();
    header.cbDstLength = 130;
    EXPECT_EQ(acmStreamConvert(h, &header, 0), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(h, &header, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED);
    EXPECT_NE(acmStreamPrepareHeader(h, &header, 0), MMSYSERR_NOERROR);
    header.cbSrcLength = 1281; // beyond the prepared length
    EXPECT_NE(acmStreamConvert(h, &header, 0), MMSYSERR_NOERROR);
    header.cbSrcLength = 700;
    EXPECT_NE(acmStreamUnprepareHeader(h, &header, 0), MMSYSERR_NOERROR); // lengths differ from preparation
    header.cbSrcLength = 1280;
    EXPECT_EQ(acmStreamUnprepareHeader(h, &header, 0), MMSYSERR_NOERROR);
    EXPECT_FALSE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED);
    EXPECT_EQ(acmStreamClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(nullptr, 0), MMSYSERR_INVALHANDLE);
}

// For GSM, the source direction rounds up to whole blocks and the destination direction rounds
// down, as the cases show.
struct SizeCase {
    const char* name;
    TWaveFormatRecord source, destination;
    uint32_t sourceBytes, destinationBytes; // destination estimate for sourceBytes
    uint32_t backDestination, backSource;   // source estimate for backDestination
};

class AcmStreamSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AcmStreamSize, EstimatesInBothDirections) {
    const SizeCase& c = GetParam();
    // Converter's default 8192-byte source buffer also gets its destination size from
    // acmStreamSize in the source direction.
    Converter conv(c.source, c.destination);
    ASSERT_TRUE(conv.opened());
    uint32_t out = 0;
    ASSERT_EQ(acmStreamSize(conv.stream(), c.sourceBytes, &out, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(out, c.destinationBytes);
    ASSERT_EQ(acmStreamSize(conv.stream(), c.backDestination, &out, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(out, c.backSource);
}

// In the destination direction, 8192 GSM bytes are 126.03 blocks of 65, rounded down to 126 blocks
// of 640 PCM bytes. An 8-bit block is 320 bytes, so 8192 bytes round up to 26 GSM blocks. Decoding
// rounds 8192 / 65 up to 127 blocks and 8192 / 640 down to 12. Mono 16-bit and stereo 8-bit both
// use two bytes per frame, so sizes are unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcmStreamSize,
    ::testing::Values(
        // 8192 bytes = 12.8 blocks of 640: rounded up to 13 blocks of 65.
        SizeCase{"GsmEncode16", makePcm(1, 8000, 16), acm::gsm610Format(), 8192, 845, 8192, 126 * 640},
        SizeCase{"GsmEncode8", makePcm(1, 8000, 8), acm::gsm610Format(), 8192, 26 * 65, 8192, 126 * 320},
        SizeCase{"GsmDecode16", acm::gsm610Format(), makePcm(1, 8000, 16), 8192, 127 * 640, 8192, 12 * 65},
        SizeCase{"PcmBitsAndChannels", makePcm(1, 8000, 16), makePcm(2, 8000, 8), 8192, 8192, 8192, 8192},
        SizeCase{"PcmStereoToMono", makePcm(2, 8000, 16), makePcm(1, 8000, 16), 8192, 4096, 4096, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

// From 11025 Hz to 8000 Hz, the estimate for 8192 bytes must be at least the proportional 5944
// bytes. Estimating back and forward again must not exceed it. Both sizes must stay whole 2-byte
// frames.
TEST(AcmStreamSize, ResamplingEstimatesBoundTheOutput) {
    Converter conv(makePcm(1, 11025, 16), makePcm(1, 8000, 16));
    ASSERT_TRUE(conv.opened());
    uint32_t dst = 0;
    uint32_t src = 0;
    ASSERT_EQ(acmStreamSize(conv.stream(), 8192, &dst, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamSize(conv.stream(), dst, &src, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_GE(dst, 8192u * 8000 / 11025);
    uint32_t back = 0;
    ASSERT_EQ(acmStreamSize(conv.stream(), src, &back, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_LE(back, dst);
    EXPECT_EQ(dst % 2, 0u);
    EXPECT_EQ(src % 2, 0u);
}

TEST(AcmGsmConvert, BlockAlignedConversionTakesWholeBlocksAndPlainConversionPadsTheRest) {
    // A 2048-byte source buffer leaves room for 700 bytes, more than one 640-byte block.
    Converter conv(makePcm(1, 8000, 16), acm::gsm610Format(), 2048);
    ASSERT_TRUE(conv.opened());
    ACMSTREAMHEADER& h = conv.header();
    h.cbSrcLength = 700;
    // Block-aligned conversion of 700 bytes takes one 640-byte block and produces 65 bytes. The 60
    // bytes left over are below a block, so a second aligned call uses nothing.
    ASSERT_EQ(acmStreamConvert(conv.stream(), &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 640u);
    EXPECT_EQ(h.cbDstLengthUsed, 65u);
    h.cbSrcLength = 60;
    ASSERT_EQ(acmStreamConvert(conv.stream(), &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 0u);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    // A plain conversion, with no flag, takes the 60 remaining bytes and pads them into a full
    // 65-byte block. The header still holds the length of 60 set before.
    ASSERT_EQ(acmStreamConvert(conv.stream(), &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 60u);
    EXPECT_EQ(h.cbDstLengthUsed, 65u);
}

TEST_F(SpeechFolder, GsmEncodingIsBitExactWithLibgsmWav49WhateverThePieces) {
    // More than 16000 samples is over two seconds at 8000 Hz, so the stream spans many blocks.
    ASSERT_GT(speech_->size(), 16000u);
    const auto reference = gsm_reference::Encode(*speech_);
    // Piece sizes range from larger than the source buffer, through 641 (one byte more than a
    // block), down to 64 bytes, a tenth of a block. The carried leftovers must never change the
    // encoded bytes.
    for (uint32_t piece : {8192u, 1000u, 641u, 64u}) {
        Converter conv(makePcm(1, 8000, 16), acm::gsm610Format());
        ASSERT_TRUE(conv.opened());
        EXPECT_EQ(conv.ConvertAll(SamplesToBytes(*speech_), piece), reference) << "pieces of " << piece;
    }
}

TEST_F(SpeechFolder, GsmRoundTripKeepsTheSpeechQualityOfTheCodec) {
    Converter enc(makePcm(1, 8000, 16), acm::gsm610Format());
    Converter dec(acm::gsm610Format(), makePcm(1, 8000, 16));
    ASSERT_TRUE(enc.opened());
    ASSERT_TRUE(dec.opened());
    const auto gsm = enc.ConvertAll(SamplesToBytes(*speech_), 8192);
    const auto decoded = BytesToSamples(dec.ConvertAll(gsm, 8192));
    // Decoding returns whole 320-sample frames, so the speech length is rounded up. For example,
    // 16001 samples give 16320.
    EXPECT_EQ(decoded.size(), (speech_->size() + 319) / 320 * 320);
    const auto q = speech_quality::Measure(*speech_, decoded);
    // Encoding and decoding must add no delay, and the quality must land in the range expected of
    // the codec itself.
    EXPECT_EQ(q.delay, 0);
    EXPECT_GT(q.segmentalSnrDb, 8.5);
    EXPECT_LT(q.segmentalSnrDb, 13.0);
}

TEST(AcmGsmConvert, EightBitPcmEncodesAsItsSixteenBitEquivalent) {
    const auto sine = Sine(440, 8000, 3200);
    std::vector<uint8_t> eight(sine.size());
    std::vector<int16_t> widened(sine.size());
    for (size_t i = 0; i < sine.size(); ++i) {
        // The top byte of each sample is stored with a 128 offset, and the same byte is widened
        // back by 256. For example, 1000 becomes 3 + 128 = 131, and widens to 768. The encoder
        // must treat 8-bit input exactly like these widened 16-bit samples.
        eight[i] = static_cast<uint8_t>((sine[i] >> 8) + 128);
        widened[i] = static_cast<int16_t>((eight[i] - 128) * 256);
    }
    Converter conv(makePcm(1, 8000, 8), acm::gsm610Format());
    ASSERT_TRUE(conv.opened());
    EXPECT_EQ(conv.ConvertAll(eight, 4096), gsm_reference::Encode(widened));
}

// Input and expected output are raw bytes, with 16-bit samples written low byte first.
struct PcmMapCase {
    const char* name;
    TWaveFormatRecord source, destination;
    std::vector<uint8_t> input, expected;
};

class AcmPcmConvert : public ::testing::TestWithParam<PcmMapCase> {};

TEST_P(AcmPcmConvert, MapsChannelsAndSampleSizes) {
    const PcmMapCase& c = GetParam();
    // Both the source buffer and the pieces are 64 bytes, so each case converts in one
    // block-aligned call followed by the end conversions.
    Converter conv(c.source, c.destination, 64);
    ASSERT_TRUE(conv.opened());
    EXPECT_EQ(conv.ConvertAll(c.input, 64), c.expected);
}

// Stereo-to-mono writes the average of the two channels of a frame. Mono 8-bit to stereo 16-bit
// widens each sample and writes it to both channels. Each case is named by its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcmPcmConvert,
    ::testing::Values(
        // 16-bit -> 8-bit rounds to the nearest step and saturates at the top.
        PcmMapCase{"SixteenToEight",
                   makePcm(1, 8000, 16),
                   makePcm(1, 8000, 8),
                   {0x00, 0x00, 0xff, 0x7f, 0x00, 0x80, 0x80, 0x00, 0x7f, 0x00},
                   {128, 255, 0, 129, 128}},
        PcmMapCase{"EightToSixteen",
                   makePcm(1, 8000, 8),
                   makePcm(1, 8000, 16),
                   {0, 128, 255},
                   {0x00, 0x80, 0x00, 0x00, 0x00, 0x7f}},
        PcmMapCase{"StereoToMonoAverages",
                   makePcm(2, 8000, 16),
                   makePcm(1, 8000, 16),
                   {0x10, 0x00, 0x30, 0x00, 0x00, 0x80, 0xff, 0x7f},
                   {0x20, 0x00, 0x00, 0x00}},
        PcmMapCase{"MonoToStereoDuplicates",
                   makePcm(1, 8000, 8),
                   makePcm(2, 8000, 16),
                   {0, 200},
                   {0x00, 0x80, 0x00, 0x80, 0x00, 0x48, 0x00, 0x48}},
        // A trailing half frame carries no sample and is dropped.
        PcmMapCase{"TrailingHalfFrameDropped", makePcm(1, 8000, 16), makePcm(1, 8000, 16), {1, 2, 3}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcmPcmResample, StreamingConversionIsSeamlessAcrossBlocks) {
    // The same sine converted in one piece and in odd small pieces must give
    // the same samples: the resampler's state runs on across conversions.
    const auto sine = Sine(440, 11025, 11025);
    const auto input = SamplesToBytes(sine);
    // The whole second (22050 bytes) fits the 32768-byte buffer in one piece.
    Converter whole(makePcm(1, 11025, 16), makePcm(1, 8000, 16), 32768);
    Converter pieces(makePcm(1, 11025, 16), makePcm(1, 8000, 16), 8192);
    ASSERT_TRUE(whole.opened());
    ASSERT_TRUE(pieces.opened());
    const auto a = BytesToSamples(whole.ConvertAll(input, 32768));
    // A 333-byte piece is odd-sized, so samples are split across conversions and their halves
    // carried over.
    const auto b = BytesToSamples(pieces.ConvertAll(input, 333));
    ASSERT_EQ(a.size(), 8000u);
    ASSERT_EQ(b.size(), 8000u);
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    // Only the rounding of the filter's float arithmetic may differ.
    EXPECT_LE(worst, 3);
    // And it is the right tone: against an ideal 440 Hz sine at 8000 Hz the
    // error stays far below the signal, with no click anywhere.
    const auto ideal = Sine(440, 8000, a.size());
    // Compared with an ideal sine over the same span, the resampled tone must keep a segmental SNR
    // above 30 dB.
    const auto q = speech_quality::Measure(ideal, b, 40, 240);
    EXPECT_GT(q.segmentalSnrDb, 30.0);
    int maxStep = 0;
    // The first and last 100 samples, where the filter starts up and runs out, are excluded from
    // the step check.
    for (size_t i = 1 + 100; i + 100 < b.size(); ++i)
        maxStep = std::max(maxStep, std::abs(b[i] - b[i - 1]));
    // The largest step of a 440 Hz sine of amplitude 0.3 at 8000 Hz is about 3400.
    EXPECT_LT(maxStep, 3800);
}

TEST(AcmPcmResample, UpsamplingStereoKeepsTheRateRatio) {
    const auto sine = Sine(300, 8000, 8000);
    // Mono 8000 Hz to stereo 48000 Hz changes rate and channel count in one stream, six frames out
    // per frame in.
    Converter conv(makePcm(1, 8000, 16), makePcm(2, 48000, 16), 4096);
    ASSERT_TRUE(conv.opened());
    const auto out = BytesToSamples(conv.ConvertAll(SamplesToBytes(sine), 4096));
    // Six output frames per input frame, the resampler's tail included.
    EXPECT_EQ(out.size() / 2, 48000u);
    // Every output frame must carry the same value in both channels, since the mono input is
    // duplicated.
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]);
}
