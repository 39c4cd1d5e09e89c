// The recording device against the private sound server: a virtual
// microphone fed with speech, a null sink as the speaker.

#include "support/AudioTestSupport.h"

#include "sound/RecordingDevice.h"
#include "support/FileSizeLimit.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace audiotest;
using Notify = RecordingDevice::Notify;

namespace {

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device.open(folder.file("00.Wav"))) << device.errorText().toStdString(); }

    // Opens the device on a file of the recording format holding `samples`.
    void openOn(const QByteArray& samples) {
        ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(recordingFormat(), samples)));
        ASSERT_TRUE(device.open(folder.file("take.wav"))) << device.errorText().toStdString();
    }

    Notify notice(int i) const { return notices.at(i).at(0).value<Notify>(); }

    // Records for about `ms` with speech at the microphone, then stops;
    // gives how long the recording really ran.
    RecordingClock recordSpeech(int ms) {
        SpeechIntoMicrophone speech;
        EXPECT_TRUE(speech.started());
        RecordingClock clock;
        clock.beforeRecord();
        device.record();
        clock.afterRecord();
        EXPECT_TRUE(device.isRecording()) << device.errorText().toStdString();
        QTest::qWait(ms);
        clock.beforeStop();
        device.stop();
        clock.afterStop();
        device.seekToEnd();
        return clock;
    }

    std::optional<PcmWave> saved(const QString& name) {
        if (!device.save(folder.file(name)))
            return std::nullopt;
        return parsePcmWave(folder.read(name), nullptr);
    }

    TestFolder folder;
    RecordingDevice device;
    QSignalSpy notices{&device, &RecordingDevice::notify};
};

// --- The element, seeks and saving (no sound needed) -----------------------

TEST_F(RecordingDeviceTest, OpensTheShippedElementAsAnEmptyTakeInItsFormat) {
    EXPECT_EQ(device.format(), recordingFormat());
    EXPECT_EQ(device.length(), 0);
    EXPECT_EQ(device.position(), 0);
    EXPECT_EQ(device.trackLength(1), 0);
}

TEST_F(RecordingDeviceTest, OpenRefusesFilesItCannotRecordIntoAndStaysClosed) {
    QByteArray gsm = pcmWaveBytes(recordingFormat(), {});
    gsm[20] = 49; // format tag GSM 6.10
    QByteArray bits24 = pcmWaveBytes(PcmFormat{1, 8000, 24}, {});
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"missing", {}},
        {"text", "just some text, not a WAVE file"},
        {"gsm", gsm},
        {"bits24", bits24},
        {"nofmt", QByteArray("RIFF\x0c\0\0\0WAVEdata\0\0\0\0", 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + ".wav";
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(folder.write(name, c.content));
        }
        EXPECT_FALSE(device.open(folder.file(name)));
        EXPECT_FALSE(device.isOpen());
        EXPECT_TRUE(device.errorText().contains(name)) << device.errorText().toStdString();
    }
}

TEST_F(RecordingDeviceTest, OpenReadsTheSamplesOfTheElement) {
    const QByteArray samples = tone(1500);
    // A chunk before the data and a data size running past the end of the
    // file (a file cut short) must not disturb the reading.
    QByteArray file = pcmWaveBytes(recordingFormat(), samples);
    file.insert(38, QByteArray("LIST\x03\0\0\0abc\0", 12)); // after the "fmt " chunk
    ASSERT_TRUE(folder.write("take.wav", file));
    ASSERT_TRUE(device.open(folder.file("take.wav")));
    EXPECT_EQ(device.length(), 1500);
    EXPECT_EQ(device.trackLength(1), 1500);
    EXPECT_EQ(device.samples(), samples);

    file.resize(file.size() - 8000);
    ASSERT_TRUE(folder.write("cut.wav", file));
    ASSERT_TRUE(device.open(folder.file("cut.wav")));
    EXPECT_EQ(device.length(), 1000);
}

TEST_F(RecordingDeviceTest, SaveWritesTheTakeWithTheHeaderOfTheShippedElement) {
    openOn(tone(700));
    ASSERT_TRUE(device.save(folder.file("temp1.wav")));
    const QByteArray written = folder.read("temp1.wav");
    const QByteArray shipped = folder.read("00.Wav");
    ASSERT_EQ(shipped.size(), 44);
    ASSERT_EQ(written.size(), 46 + tone(700).size());
    // Same format record; the library writes it with its cbSize (18 bytes).
    EXPECT_EQ(written.mid(8, 8), shipped.mid(8, 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 16), 18u);
    EXPECT_EQ(written.mid(20, 16), shipped.mid(20, 16));
    EXPECT_EQ(written.mid(38, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 42), quint32(tone(700).size()));
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 4), quint32(written.size() - 8));
    EXPECT_EQ(written.mid(46), tone(700));
}

TEST_F(RecordingDeviceTest, FailedSaveReportsFalseAndKeepsTakeAndOldFile) {
    openOn(tone(1000));
    ASSERT_TRUE(folder.write("temp1.wav", "older take"));
    {
        FileSizeLimit limit(1000); // the save needs 16046 bytes
        EXPECT_FALSE(device.save(folder.file("temp1.wav")));
    }
    EXPECT_FALSE(device.errorText().isEmpty());
    EXPECT_EQ(folder.read("temp1.wav"), "older take");
    EXPECT_EQ(device.length(), 1000);
    ASSERT_TRUE(device.save(folder.file("temp1.wav")));
    EXPECT_EQ(folder.read("temp1.wav").mid(46), tone(1000));
}

TEST_F(RecordingDeviceTest, SeeksGoToEitherEndOfTheTake) {
    openOn(tone(1200));
    device.seekToEnd();
    EXPECT_EQ(device.position(), 1200);
    device.rewind();
    EXPECT_EQ(device.position(), 0);
}

// --- Completion notices -------------------------------------------------------

TEST_F(RecordingDeviceTest, NoticeArrivesThroughTheEventLoopNotInsideTheCall) {
    openOn(tone(300));
    device.seekToEnd();
    device.play(); // nothing left to play: complete at once
    EXPECT_EQ(notices.count(), 0);
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notice(0), Notify::Successful);
}

TEST_F(RecordingDeviceTest, CommandsOfAClosedDeviceFail) {
    device.close();
    device.record();
    device.play();
    ASSERT_TRUE(waitForSignals(notices, 2));
    EXPECT_EQ(notice(0), Notify::Failure);
    EXPECT_EQ(notice(1), Notify::Failure);
    EXPECT_FALSE(device.errorText().isEmpty());
    EXPECT_FALSE(device.save(folder.file("temp1.wav")));
}

TEST_F(RecordingDeviceTest, CloseDropsNoticesOfTheClosedElement) {
    openOn(tone(300));
    device.seekToEnd();
    device.play();
    device.close();
    ASSERT_TRUE(device.open(folder.file("00.Wav")));
    QTest::qWait(100);
    EXPECT_EQ(notices.count(), 0);
}

// --- Recording from the microphone ------------------------------------------

class RecordingFromMicrophone : public RecordingDeviceTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(speechFile().isEmpty()) << kNoServerHint;
        RecordingDeviceTest::SetUp();
    }
};

TEST_F(RecordingFromMicrophone, RecordsAboutTwoSecondsOfSpeech) {
    const RecordingClock clock = recordSpeech(2000);
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notice(0), Notify::Aborted); // stopping a running record
    expectTakeSpans(device.length(), clock);
    EXPECT_EQ(device.position(), device.length());
    RecordProperty("take_ms", int(device.length()));

    const auto wave = saved("temp1.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(folder.read("temp1.wav").size(), 46 + wave->samples.size());
    EXPECT_EQ(wave->format, recordingFormat());
    EXPECT_EQ(recordingFormat().bytesToMs(wave->samples.size()), device.length());
    // The speech peaks at about -6 dBFS; silence from the virtual
    // microphone is all zeros.
    EXPECT_GT(rms(wave->samples), 500.0);
    RecordProperty("rms", int(rms(wave->samples)));
}

TEST_F(RecordingFromMicrophone, RecStopRecStopMakesOneTakeOfBothParts) {
    const RecordingClock firstClock = recordSpeech(1000);
    const qint64 first = device.length();
    const QByteArray firstPart = device.samples();
    expectTakeSpans(first, firstClock);
    const RecordingClock secondClock = recordSpeech(1000);
    ASSERT_TRUE(waitForSignals(notices, 2));
    EXPECT_EQ(notice(0), Notify::Aborted);
    EXPECT_EQ(notice(1), Notify::Aborted);
    expectTakeSpans(device.length() - first, secondClock);
    EXPECT_TRUE(device.samples().startsWith(firstPart));
    const auto wave = saved("temp1.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(recordingFormat().bytesToMs(wave->samples.size()), device.length());
}

TEST_F(RecordingFromMicrophone, RecordAfterRewindGoesBeforeWhatWasThere) {
    const QByteArray old = tone(1000);
    openOn(old);
    device.rewind();
    RecordingClock clock;
    clock.beforeRecord();
    device.record();
    clock.afterRecord();
    ASSERT_TRUE(device.isRecording());
    QTest::qWait(500);
    EXPECT_GT(device.length(), 1000); // the take grows while recording
    clock.beforeStop();
    device.stop();
    clock.afterStop();
    expectTakeSpans(device.length() - 1000, clock);
    EXPECT_EQ(device.position(), device.length() - 1000);
    EXPECT_TRUE(device.samples().endsWith(old));
}

TEST_F(RecordingFromMicrophone, RecordWhileRecordingGoesOnWithoutAGap) {
    SpeechIntoMicrophone speech;
    RecordingClock clock;
    clock.beforeRecord();
    device.record();
    clock.afterRecord();
    QTest::qWait(600);
    device.record();
    EXPECT_TRUE(device.isRecording());
    QTest::qWait(600);
    clock.beforeStop();
    device.stop();
    clock.afterStop();
    ASSERT_TRUE(waitForSignals(notices, 2));
    EXPECT_EQ(notice(0), Notify::Superseded);
    EXPECT_EQ(notice(1), Notify::Aborted);
    expectTakeSpans(device.length(), clock);
}

TEST_F(RecordingFromMicrophone, ADestroyedDeviceSendsNoMoreNotices) {
    // Closing a stream spins the event loop for a moment; nothing queued
    // for the device may arrive while it is being destroyed.
    int received = 0;
    QObject receiver;
    {
        auto* doomed = new RecordingDevice;
        QObject::connect(doomed, &RecordingDevice::notify, &receiver, [&received] { ++received; });
        ASSERT_TRUE(doomed->open(folder.file("00.Wav")));
        doomed->record();
        QTest::qWait(300);
        doomed->stop(); // an Aborted notice on its way, the stream deleted later
        doomed->record();
        delete doomed; // while recording
    }
    QTest::qWait(200);
    EXPECT_EQ(received, 0);
}

// --- Playing ------------------------------------------------------------------

TEST_F(RecordingFromMicrophone, PlayRunsToTheEndWithASuccessfulNotice) {
    openOn(tone(1000));
    device.rewind();
    device.play();
    ASSERT_TRUE(device.isPlaying()) << device.errorText().toStdString();
    QTest::qWait(300);
    EXPECT_GT(device.position(), 0);
    EXPECT_LT(device.position(), device.length());
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notice(0), Notify::Successful);
    EXPECT_FALSE(device.isPlaying());
    EXPECT_EQ(device.position(), device.length());
    EXPECT_EQ(device.position(), device.trackLength(1));
}

TEST_F(RecordingFromMicrophone, PlaybackIsHeardToItsEndBeforeTheNotice) {
    // The stream must not be closed while the server still holds the end
    // of the take.
    openOn(tone(1000, 1500, 8000));
    SpeakerMonitor speaker(folder.file("speaker.raw"));
    ASSERT_TRUE(speaker.started());
    device.play();
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notice(0), Notify::Successful);
    QTest::qWait(200);
    // Other tests may play on the same speaker at the same time: they can
    // only lengthen what is heard, so the bound is from below.
    const int heardMs = toneWindows(speaker.finish(), 1500).spanMs();
    EXPECT_GE(heardMs, 940); // two 20 ms windows at the edges may miss
    RecordProperty("heard_ms", heardMs);
}

TEST_F(RecordingFromMicrophone, StopEndsPlayWithAnAbortedNoticeInsideTheTake) {
    openOn(tone(3000, 1900, 8000));
    SpeakerMonitor speaker(folder.file("speaker.raw"));
    ASSERT_TRUE(speaker.started());
    QElapsedTimer clock;
    clock.start();
    device.play();
    QTest::qWait(800);
    device.stop();
    const qint64 elapsed = clock.elapsed();
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notice(0), Notify::Aborted);
    EXPECT_GT(device.position(), 300);
    EXPECT_LE(device.position(), elapsed);
    QTest::qWait(300);
    EXPECT_EQ(notices.count(), 1);
    // The sound stops with the command, although the server holds the rest.
    const int heardMs = toneWindows(speaker.finish(), 1900).soundingMs();
    EXPECT_GT(heardMs, 300);
    EXPECT_LT(heardMs, elapsed + 300);
}

TEST_F(RecordingFromMicrophone, RecordDuringPlaySupersedesThePlay) {
    openOn(tone(3000));
    device.play();
    QTest::qWait(500);
    RecordingClock clock;
    clock.beforeRecord();
    device.record();
    clock.afterRecord();
    EXPECT_TRUE(device.isRecording());
    QTest::qWait(300);
    clock.beforeStop();
    device.stop();
    clock.afterStop();
    ASSERT_TRUE(waitForSignals(notices, 2));
    EXPECT_EQ(notice(0), Notify::Superseded);
    EXPECT_EQ(notice(1), Notify::Aborted);
    expectTakeSpans(device.length() - 3000, clock);
}

} // namespace
