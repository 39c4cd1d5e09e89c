// A recording killed with SIGKILL comes back at the next start: the program
// records speech from the virtual microphone in a child process, which is
// killed 5 s into the recording; the window opened afterwards offers the
// take, and the restored take is at least 4 s long and holds the speech.
// scripts/crash-recovery.sh runs this ten times in a row.
#include "app/TakeKeeper.h"
#include "app/UMain.h"
#include "i18n/IniLang.h"
#include "sound/AudioWave.h"
#include "support/AudioTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Pearson correlation of two equally long runs of values.
double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t aFrom, size_t bFrom,
                   size_t count) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = a[aFrom + i], y = b[bFrom + i];
        sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
    const double n = double(count);
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0;
}

std::vector<double> asDoubles(const QByteArray& int16Bytes) {
    const auto samples = audiotest::int16Samples(int16Bytes);
    return {samples.begin(), samples.end()};
}

// The loudness of every 10 ms of 8000 Hz audio.
std::vector<double> envelope(const std::vector<double>& samples) {
    std::vector<double> out;
    for (size_t at = 0; at + 80 <= samples.size(); at += 80) {
        double sum = 0;
        for (size_t i = at; i < at + 80; ++i)
            sum += samples[i] * samples[i];
        out.push_back(std::sqrt(sum / 80));
    }
    return out;
}

// How well the take matches the speech, sample by sample, where it matches
// best: the offset is found on the loudness envelopes, then refined on the
// samples. Only the part of the speech that the take holds counts.
double bestSampleCorrelation(const QByteArray& take, const QByteArray& speech) {
    const std::vector<double> t = asDoubles(take), s = asDoubles(speech);
    const std::vector<double> te = envelope(t), se = envelope(s);
    // The speech started after the recording: it sits at an offset in the take.
    double best = -1;
    size_t bestFrame = 0;
    for (size_t offset = 0; offset + 100 < te.size(); ++offset) {
        const size_t count = std::min(te.size() - offset, se.size());
        const double c = correlation(te, se, offset, 0, count);
        if (c > best)
            best = c, bestFrame = offset;
    }
    double bestSample = -1;
    const size_t centre = bestFrame * 80;
    for (size_t offset = centre > 160 ? centre - 160 : 0; offset <= centre + 160 && offset < t.size(); ++offset) {
        const size_t count = std::min(t.size() - offset, s.size());
        if (count < 8000)
            break;
        bestSample = std::max(bestSample, correlation(t, s, offset, 0, count));
    }
    return bestSample;
}

class CrashRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_FALSE(audiotest::speechFile().isEmpty()) << audiotest::kNoServerHint;
    }
    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(CrashRecoveryTest, TakeKilledFiveSecondsIntoTheRecordingIsOfferedAndHoldsTheSpeech) {
    QString error;
    const auto speech = readPcmWave(audiotest::speechFile(), &error);
    ASSERT_TRUE(speech) << error.toStdString();

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QStringLiteral(PARLORA_CRASH_RECORDER), {folder.path()});
    ASSERT_TRUE(recorder.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.readAllStandardOutput().contains("recording"); }, 60000))
        << "the recorder did not start recording";
    {
        audiotest::SpeechIntoMicrophone speaking;
        ASSERT_TRUE(speaking.started());
        QTest::qWait(5000);
        ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
        ASSERT_TRUE(recorder.waitForFinished(10000));
    }
    ASSERT_EQ(recorder.exitStatus(), QProcess::CrashExit);

    dialogs.choices = {0}; // restore it
    TFMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 5000)) << "no offer";
    EXPECT_TRUE(dialogs.shown[0].startsWith("Recovered an unsaved message of ")) << dialogs.shown[0].toStdString();
    ASSERT_TRUE(window.HasTake);
    const qint64 length = window.MediaPlayer1->length();
    EXPECT_GE(length, 4000);
    const QString seconds = QString::number(length / 1000);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral(" of %1 seconds ").arg(seconds)))
        << dialogs.shown[0].toStdString();
    const double match = bestSampleCorrelation(window.MediaPlayer1->samples(), speech->samples);
    std::printf("restored %lld ms, correlation with the speech %.3f\n", static_cast<long long>(length), match);
    EXPECT_GE(match, 0.8);
    // Restored, it is a take like any other: closing asks about it.
    dialogs.choices = {0};
    window.close();
    EXPECT_EQ(dialogs.shown.last(), TakeKeeper::closeQuestion());
}

} // namespace
