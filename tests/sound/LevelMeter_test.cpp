// The level meter: the peak of each 50 ms buffer, and its live capture from
// the test sound server's virtual microphone.

#include "support/AudioTestSupport.h"

#include "sound/LevelMeter.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <initializer_list>

using namespace audiotest;

namespace {

// Each value becomes two little-endian bytes, the 16-bit sample layout that peakPercent reads.
QByteArray samplesOf(std::initializer_list<qint16> values) {
    QByteArray out;
    for (qint16 v : values) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    return out;
}

// With 32767 as full scale and rounding down, 16384 gives 50.0 → 50, 3276 gives 9.998 → 9 and 328
// gives 1.001 → 1. Negative samples never raise the peak, so -30000 is ignored and -32768 still
// gives 0.
TEST(LevelMeterPeak, IsTheHighestSampleAsAWholePercentOfFullScale) {
    const struct {
        const char* name;
        QByteArray samples;
        int percent;
    } cases[] = {
        {"empty buffer", {}, 0},
        {"silence", samplesOf({0, 0, 0, 0}), 0},
        {"full scale", samplesOf({-5, 32767, 12}), 100},
        {"half scale rounds down", samplesOf({16384, 100}), 50},
        {"just under ten", samplesOf({3276, -30000}), 9},
        {"only negative samples", samplesOf({-32768, -1}), 0},
        {"smallest step", samplesOf({327, 328}), 1},
        {"odd trailing byte ignored", samplesOf({1000}) + QByteArray(1, '\x7f'), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LevelMeter::peakPercent(c.samples), c.percent);
    }
}

// 800 bytes in 50 ms is 16000 bytes a second of meter format.
TEST(LevelMeterPeak, BufferIsFiftyMillisecondsOfTheMeterFormat) { EXPECT_EQ(LevelMeter::kBufferBytes, 800); }

class LiveLevelMeter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(speechFile().isEmpty()) << kNoServerHint; }

    LevelMeter meter;
    // Declared after meter, so the spy connects to a meter that already exists.
    QSignalSpy levels{&meter, &LevelMeter::level};
};

TEST_F(LiveLevelMeter, ReportsALevelPerBufferWhileActiveAndNoneAfter) {
    SpeechIntoMicrophone speech;
    ASSERT_TRUE(speech.started());
    meter.setActive(true);
    ASSERT_TRUE(meter.isActive());
    // Two seconds of buffers, with speech in most of them.
    ASSERT_TRUE(waitForSignals(levels, 40));
    int loudest = 0;
    for (const QList<QVariant>& signal : levels) {
        const int percent = signal.at(0).toInt();
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        loudest = qMax(loudest, percent);
    }
    // The speech peaks at about -6 dBFS, about 50 %.
    EXPECT_GT(loudest, 20);
    // Puts the loudest level in the test report, so the margin above 20 can be seen.
    RecordProperty("loudest", loudest);

    meter.setActive(false);
    EXPECT_FALSE(meter.isActive());
    // 300 ms is six buffers' time, long enough for a stray level to show up after switching off.
    const auto count = levels.count();
    QTest::qWait(300);
    EXPECT_EQ(levels.count(), count);
}

TEST_F(LiveLevelMeter, CanBeSwitchedOnAgain) {
    meter.setActive(true);
    meter.setActive(true); // already on: no second capture
    ASSERT_TRUE(waitForSignals(levels, 3));
    meter.setActive(false);
    meter.setActive(true);
    // Counting from the count at the second switch-on, three more levels show that capture really
    // starts again after being switched off.
    const auto count = levels.count();
    ASSERT_TRUE(waitForSignals(levels, count + 3));
}

} // namespace
