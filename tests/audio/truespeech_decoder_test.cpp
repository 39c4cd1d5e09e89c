// The TrueSpeech decoder against the ffmpeg command-line decoder, and the
// frame packing it relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechFrame.h"
#include "truespeech_test_support.h"

using namespace truespeech;
using namespace truespeech_test;

namespace {

// Deterministic frames: the same count and seed always give the same bytes, so a failure can be
// replayed by its seed. Each byte keeps the low 8 bits of one 32-bit draw.
std::vector<uint8_t> randomFrames(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size_t(count) * kFrameBytes);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Index of the first sample where the two differ, or -1.
long firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // When one vector is a prefix of the other, the result is the shorter length: {1,2} against
    // {1,2,3} gives 2, not -1.
    auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first == a.end() && mismatch.second == b.end())
        return -1;
    return long(mismatch.first - a.begin());
}

// A fixed frame whose unpacked fields are spelled out in the next test.
const uint8_t kSeededFrame[kFrameBytes] = {
    0xb9, 0x7f, 0x69, 0xf7, 0x5e, 0xdf, 0x35, 0xc7, 0x1f, 0xda, 0xd3, 0x70, 0x66, 0xea, 0xe9, 0x1d,
    0x14, 0xf6, 0xea, 0x01, 0x45, 0x6b, 0x34, 0x17, 0x70, 0xb8, 0x35, 0xe9, 0x42, 0xf5, 0x49, 0xf1,
};

} // namespace

TEST(TrueSpeechFrame, UnpacksEveryFieldOfAKnownFrame) {
    const FrameParameters f = unpackFrame(kSeededFrame);
    EXPECT_EQ(f.reflectionIndex, (std::array<uint8_t, 8>{28, 30, 15, 2, 13, 6, 5, 7}));
    EXPECT_TRUE(f.interpolate);
    EXPECT_EQ(f.coarseLag, (std::array<uint8_t, 2>{204, 23}));
    EXPECT_EQ(f.ltpCode, (std::array<uint8_t, 4>{94, 62, 87, 57}));
    EXPECT_EQ(f.pulseLevels, (std::array<uint16_t, 4>{6687, 847, 10854, 14247}));
    EXPECT_EQ(f.pulsePositions, (std::array<uint32_t, 4>{2010977, 24331956, 110320519, 118792020}));
    EXPECT_EQ(f.pulseScale, (std::array<uint8_t, 4>{4, 5, 0, 2}));
}

TEST(TrueSpeechFrame, PackingRestoresEveryBitOfRandomFrames) {
    const std::vector<uint8_t> frames = randomFrames(2000, 7);
    for (size_t i = 0; i < frames.size(); i += kFrameBytes) {
        uint8_t packed[kFrameBytes];
        // Unpacking then packing must give back each random frame byte for byte, so the field
        // layout neither loses nor moves a bit.
        packFrame(unpackFrame(frames.data() + i), packed);
        // The message names the frame by number, the byte offset divided by the 32-byte frame
        // size.
        ASSERT_TRUE(std::equal(packed, packed + kFrameBytes, frames.begin() + long(i))) << "frame " << i / 32;
    }
}

TEST(TrueSpeechFrame, PositionRanksRoundTripForEveryPositionSet) {
    struct Case {
        int count;
        uint32_t sets;
    };
    // Three pulses have kFirstHalfRanks ranks and four have kSecondHalfRanks; each case walks
    // every increasing position set.
    for (const Case c : {Case{3, kFirstHalfRanks}, Case{4, kSecondHalfRanks}}) {
        std::vector<bool> seen(c.sets, false);
        // Starts from the smallest set, {0,1,2} for three pulses; the fourth entry is unused then.
        int positions[4] = {0, 1, 2, 3};
        // Visit every increasing set of `count` positions out of 30.
        for (;;) {
            const uint32_t rank = rankPositions(positions, c.count);
            ASSERT_LT(rank, c.sets);
            // A rank seen twice would mean two sets share one code.
            EXPECT_FALSE(seen[rank]);
            seen[rank] = true;
            int placed[4];
            ASSERT_EQ(placePositions(rank, c.count, placed), c.count);
            ASSERT_TRUE(std::equal(placed, placed + c.count, positions));
            // Advances to the next set in lexical order: the rightmost position below its maximum,
            // kHalfPositions - count + i, is raised and the ones after it follow one apart. With
            // three pulses of 30 positions, {0,1,29} becomes {0,2,3}, and {27,28,29} has none to
            // raise, which ends the walk.
            int i = c.count - 1;
            while (i >= 0 && positions[i] == kHalfPositions - c.count + i)
                --i;
            if (i < 0)
                break;
            ++positions[i];
            for (int j = i + 1; j < c.count; ++j)
                positions[j] = positions[j - 1] + 1;
        }
        // Every rank below c.sets was reached exactly once, so ranking maps the sets one to one
        // onto 0..sets-1.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), long(c.sets)) << c.count << " pulses";
    }
}

TEST(TrueSpeechFrame, OutOfRangeRankPlacesFewerPulses) {
    int placed[4];
    // kFirstHalfRanks - 1 is the last three-pulse rank that places all pulses; one more, or 32767
    // for four pulses, places fewer.
    EXPECT_EQ(placePositions(kFirstHalfRanks - 1, 3, placed), 3);
    EXPECT_LT(placePositions(kFirstHalfRanks, 3, placed), 3);
    EXPECT_LT(placePositions(32767, 4, placed), 4);
}

TEST(TrueSpeechDecoder, StartsFromSilenceAsTheReferenceVectorsSay) {
    struct Case {
        std::vector<uint8_t> frame;
        std::vector<int16_t> firstSamples;
    };
    // Only the first sixteen samples of each decoded frame are compared with the listed values.
    const Case cases[] = {
        {std::vector<uint8_t>(kFrameBytes, 0), {2, 1, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {std::vector<uint8_t>(kSeededFrame, kSeededFrame + kFrameBytes),
         {42, -50, -11, 9, 18, -7, 7, 6, -13, -3, -24, 23, 12, -3, -5, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = decodeFrames(c.frame);
        // One frame decodes to kFrameSamples samples.
        ASSERT_EQ(samples.size(), size_t(kFrameSamples));
        EXPECT_TRUE(std::equal(c.firstSamples.begin(), c.firstSamples.end(), samples.begin()));
    }
}

TEST(TrueSpeechDecoder, ResetStartsANewStream) {
    const std::vector<uint8_t> frames = randomFrames(3, 11);
    Decoder decoder;
    int16_t first[kFrameSamples];
    int16_t again[kFrameSamples];
    decoder.decodeFrame(frames.data(), first);
    // Decoding a second frame moves the decoder state on, so equality after the reset shows the
    // starting state was restored.
    decoder.decodeFrame(frames.data() + kFrameBytes, again);
    decoder.reset();
    decoder.decodeFrame(frames.data(), again);
    EXPECT_TRUE(std::equal(first, first + kFrameSamples, again));
}

// ffmpeg's decoder is the reference: random bits reach every table entry,
// lag clamping, out-of-range pulse ranks, saturation and 16-bit wrap-around.
TEST(TrueSpeechDecoder, EqualsFfmpegSampleForSampleOnRandomFrames) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    struct Case {
        int zeroFrames;
        int randomFrames;
        uint32_t seed;
    };
    // The second case puts 100 all-zero frames before the noise, so the random frames start from a
    // decoder state built on zeros.
    for (const Case c : {Case{0, 4000, 1}, Case{100, 3000, 2}, Case{0, 3000, 3}}) {
        std::vector<uint8_t> frames(size_t(c.zeroFrames) * kFrameBytes, 0);
        const std::vector<uint8_t> noise = randomFrames(c.randomFrames, c.seed);
        frames.insert(frames.end(), noise.begin(), noise.end());
        // Every frame gives kFrameSamples samples, the length ffmpeg's output must have too.
        const uint32_t sampleCount = uint32_t(frames.size() / kFrameBytes * kFrameSamples);
        ASSERT_TRUE(writeBytes(dir.file("random.wav"), trueSpeechWave(frames, sampleCount)));

        const std::vector<int16_t> reference = decodeWithFfmpeg(dir.file("random.wav"), dir.file("random.raw"));
        const std::vector<int16_t> ours = decodeFrames(frames);
        ASSERT_EQ(reference.size(), size_t(sampleCount)) << "seed " << c.seed;
        EXPECT_EQ(firstDifference(ours, reference), -1) << "seed " << c.seed;
    }
}
