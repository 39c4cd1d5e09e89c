// The Info frame that tells players an MP3 stream's encoder delay and
// padding, on streams of silent frames in the layouts the encoder makes.
#include "audio/Mp3InfoTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Describes one encoder layout: the header indexes that silentFrames writes, and the values the
// test expects back for rate, frame size, samples per frame and the side-information length that
// the Info tag must skip.
struct StreamLayout {
    const char* name;
    uint8_t versionBits; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    uint8_t rateIndex;
    uint8_t bitrateIndex;
    bool mono;
    uint32_t sampleRate;
    size_t frameSize;
    uint32_t samplesPerFrame;
    size_t sideInfoSize;
    uint8_t infoBitrateIndex; // the lowest rate whose frame holds the tag
};

// Frames of the layout with nothing in them but their headers.
std::vector<uint8_t> silentFrames(const StreamLayout& layout, int count) {
    // The frames are laid end to end, each exactly frameSize bytes, so frame boundaries fall where
    // the header's bitrate and rate say they should.
    std::vector<uint8_t> stream;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> frame(layout.frameSize, 0);
        frame[0] = 0xFF;
        // Under the MPEG audio header layout: sync bits, the layout's version, Layer III, and no
        // CRC; byte 2 carries the bitrate and rate indexes and byte 3 picks mono channel mode when
        // asked, leaving all audio bytes zero.
        frame[1] = static_cast<uint8_t>(0xE0 | (layout.versionBits << 3) | 0x02 | 0x01);
        frame[2] = static_cast<uint8_t>((layout.bitrateIndex << 4) | (layout.rateIndex << 2));
        frame[3] = layout.mono ? 0xC0 : 0x00;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

uint32_t bigEndian(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

class Mp3InfoTagLayouts : public ::testing::TestWithParam<StreamLayout> {};

TEST_P(Mp3InfoTagLayouts, InfoFrameInFrontTellsDelayPaddingAndFrames) {
    const StreamLayout& layout = GetParam();
    const int frames = 40;
    const std::vector<uint8_t> stream = silentFrames(layout, frames);
    ASSERT_EQ(Mp3InfoTag::SampleRate(stream), layout.sampleRate);
    const uint64_t audio = frames * layout.samplesPerFrame - Mp3InfoTag::kLameEncoderDelay - 1000;

    const std::optional<std::vector<uint8_t>> tagged = Mp3InfoTag::WithGaplessInfo(stream, audio);
    ASSERT_TRUE(tagged.has_value());
    // The Info frame is put in front, so whatever follows it must be the original stream byte for
    // byte.
    const size_t infoSize = tagged->size() - stream.size();
    EXPECT_EQ(std::vector<uint8_t>(tagged->begin() + static_cast<std::ptrdiff_t>(infoSize), tagged->end()), stream);
    const uint8_t* info = tagged->data();
    EXPECT_EQ(info[1], stream[1]) << "version and layer as the stream's";
    EXPECT_EQ(info[2] >> 4, layout.infoBitrateIndex);
    EXPECT_EQ((info[2] >> 2) & 3, layout.rateIndex);
    // The Info tag starts after the 4-byte header and the side information, which is 9 bytes for
    // the mono layouts and 32 for the stereo one.
    const uint8_t* xing = info + 4 + layout.sideInfoSize;
    EXPECT_EQ(std::memcmp(xing, "Info", 4), 0);
    // The frame count is the 40 audio frames, while the byte count covers the whole tagged stream,
    // Info frame included.
    EXPECT_EQ(bigEndian(xing + 8, 4), static_cast<uint32_t>(frames));
    EXPECT_EQ(bigEndian(xing + 12, 4), tagged->size());
    const uint8_t* lame = xing + 120;
    EXPECT_EQ(std::memcmp(lame, "LAME", 4), 0);
    // Three bytes pack the delay in the high 12 bits and the padding in the low 12.
    const uint32_t delays = bigEndian(lame + 21, 3);
    EXPECT_EQ(delays >> 12, Mp3InfoTag::kLameEncoderDelay);
    EXPECT_EQ(delays & 0xFFF, 1000u);
    EXPECT_EQ(Mp3InfoTag::SampleRate(*tagged), layout.sampleRate);
    // Tagging its own output again changes nothing.
    EXPECT_FALSE(Mp3InfoTag::WithGaplessInfo(*tagged, audio).has_value());
}

INSTANTIATE_TEST_SUITE_P(EncoderLayouts, Mp3InfoTagLayouts,
                         ::testing::Values(StreamLayout{"Mpeg25Mono8kbps11kHz", 0, 0, 1, true, 11025, 52, 576, 9, 4},
                                           StreamLayout{"Mpeg2Mono24kbps22kHz", 2, 0, 3, true, 22050, 78, 576, 9, 7},
                                           StreamLayout{"Mpeg1Stereo128kbps44kHz", 3, 0, 9, false, 44100, 417, 1152, 32,
                                                        5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3InfoTag, AnId3TagStaysInFrontOfTheInfoFrame) {
    const StreamLayout layout{"", 0, 0, 1, true, 11025, 52, 576, 9, 4};
    // An ID3 header whose last four bytes give a size of 3, followed by the 3 bytes "abc", for 13
    // bytes in all ahead of the first frame.
    std::vector<uint8_t> stream = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'};
    const std::vector<uint8_t> frames = silentFrames(layout, 10);
    stream.insert(stream.end(), frames.begin(), frames.end());
    const std::optional<std::vector<uint8_t>> tagged = Mp3InfoTag::WithGaplessInfo(stream, 10 * 576 - 576 - 100);
    ASSERT_TRUE(tagged.has_value());
    EXPECT_EQ(std::vector<uint8_t>(tagged->begin(), tagged->begin() + 13),
              std::vector<uint8_t>(stream.begin(), stream.begin() + 13));
    // The Info frame follows the 13-byte ID3 tag, then a 4-byte header and 9 bytes of mono side
    // information.
    EXPECT_EQ(std::memcmp(tagged->data() + 13 + 4 + 9, "Info", 4), 0);
}

// framed - 576 samples is the most this layout accepts and counts as zero padding; one sample more
// is refused, and 4096 fewer would need more padding than the 4095 that 12 bits can hold.
TEST(Mp3InfoTag, NothingWhereTheFieldsCannotTellTheTruth) {
    const StreamLayout layout{"", 0, 0, 1, true, 11025, 52, 576, 9, 4};
    const std::vector<uint8_t> stream = silentFrames(layout, 20);
    const uint64_t framed = 20 * 576;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t audioSamples;
    } cases[] = {
        {"more samples than the frames hold after the delay", stream, framed - 576 + 1},
        {"more padding than 12 bits tell", stream, framed - 576 - 4096},
        {"no MP3 frame", std::vector<uint8_t>(200, 0x55), 100},
        {"nothing at all", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Mp3InfoTag::WithGaplessInfo(c.bytes, c.audioSamples).has_value()) << c.what;
    EXPECT_TRUE(Mp3InfoTag::WithGaplessInfo(stream, framed - 576).has_value()) << "no padding at all";
}

} // namespace
