/*
 * Checks the recorder's display arithmetic: the estimated compressed size for each codec name, the
 * playback percentage that drives the bar, and the texts for seconds and kilobytes. The size cases
 * run as one parameterised test over a table of rows. The other tests call the static functions
 * directly with chosen numbers.
 */
#include "app/RecorderDisplay.h"

#include <gtest/gtest.h>

namespace {

// One row gives the codec name as shown, the take length in milliseconds, whether the length label
// reads "0 Sec.", and the expected kilobytes. The kilobytes are nullopt when no rule matches the
// name.
struct EstimateCase {
    const char* codec;
    qint64 lengthMs;
    bool zeroSecondsShown;
    std::optional<qint64> kb;
};

class SizeEstimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(SizeEstimate, FollowsTheCodecRule) {
    const EstimateCase& c = GetParam();
    // The streamed codec name and length identify the failing row.
    EXPECT_EQ(RecorderDisplay::sizeEstimateKB(QString::fromUtf8(c.codec), c.lengthMs, c.zeroSecondsShown), c.kb)
        << c.codec << " " << c.lengthMs;
}

// For a 30 s take the three MP3 rows give 30, 60 and 90 KB. GSM gives 30000 div 625 = 48, and Opus
// gives 30000 div 727 = 41.
INSTANTIATE_TEST_SUITE_P(
    Codecs, SizeEstimate,
    ::testing::Values(EstimateCase{"DSP TrueSpeech", 30000, false, 31}, EstimateCase{"GSM 6.10", 30000, false, 48},
                      EstimateCase{"MP3 LQ", 30000, false, 30}, EstimateCase{"MP3 MQ", 30000, false, 60},
                      EstimateCase{"MP3 HQ", 30000, false, 90},
                      // Opus at 11 kbit/s: L div 727.
                      EstimateCase{"Opus (voice)", 30000, false, 41}, EstimateCase{"Opus (voice)", 726, false, 0},
                      EstimateCase{"opus (voice)", 30000, false, std::nullopt},
                      // Half a second shows "0 Sec.": TrueSpeech then reads 0, GSM 500 div 625.
                      EstimateCase{"DSP TrueSpeech", 500, true, 0}, EstimateCase{"GSM 6.10", 500, true, 0},
                      EstimateCase{"DSP TrueSpeech", 1999, false, 2},
                      // Names compare exactly; anything else leaves the label alone.
                      EstimateCase{"gsm 6.10", 30000, false, std::nullopt},
                      EstimateCase{"", 30000, false, std::nullopt}, EstimateCase{"Codec", 30000, false, std::nullopt}));

TEST(PlaybackPercent, TruncatesAndGuardsAnEmptyTake) {
    // A zero-length take gives 0 instead of dividing by zero.
    EXPECT_EQ(RecorderDisplay::playbackPercent(0, 0), 0);
    EXPECT_EQ(RecorderDisplay::playbackPercent(500, 1000), 50);
    EXPECT_EQ(RecorderDisplay::playbackPercent(999, 1000), 99);
    EXPECT_EQ(RecorderDisplay::playbackPercent(1000, 1000), 100);
    // 1/3 and 2/3 give 33 and 66, not 67, so the percentage is truncated rather than rounded.
    EXPECT_EQ(RecorderDisplay::playbackPercent(1, 3), 33);
    EXPECT_EQ(RecorderDisplay::playbackPercent(2, 3), 66);
}

TEST(PlaybackPercent, AFinishedPlaybackFillsTheBarForEveryLength) {
    // 100.0 / length * length falls just short of 100 for lengths such as
    // 97 ms or 2293 ms, which would leave the bar at 99.
    int notFull = 0;
    // Every length from 1 ms up to ten minutes is checked.
    for (qint64 length = 1; length <= 10 * 60 * 1000; ++length)
        if (RecorderDisplay::playbackPercent(length, length) != 100)
            ++notFull;
    EXPECT_EQ(notFull, 0);
    // Being one millisecond short still shows 99, so the bar is never full early.
    EXPECT_EQ(RecorderDisplay::playbackPercent(2292, 2293), 99);
}

TEST(DisplayTexts, NumberBlankAndUnit) {
    // 12999 ms shows 12 seconds, so partial seconds are dropped.
    EXPECT_EQ(RecorderDisplay::secondsText(12999), "12 Sec.");
    EXPECT_EQ(RecorderDisplay::sizeText(31), "31 KB");
}

} // namespace
