// The sound server going away while the recorder records, plays and meters:
// the commands end with a Failure notice, the take recorded so far is kept,
// and nothing crashes or hangs. The test runs its own private server (the
// one of scripts/test-audio.sh) since it kills it.

#include "support/AudioTestSupport.h"

#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"
#include "sound/pulse/AudioServer.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

using namespace audiotest;
using Notify = RecordingDevice::Notify;

namespace {

class ServerLoss : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new PrivateSoundServer;
        started_ = server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static inline PrivateSoundServer* server_ = nullptr;
    static inline bool started_ = false;
};

TEST_F(ServerLoss, RecordPlayAndMeterEndInAnOrderlyWay) {
    ASSERT_TRUE(started_) << "the private sound server did not start";
    TestFolder folder;
    ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(recordingFormat(), tone(5000))));

    RecordingDevice recorder;
    RecordingDevice player;
    LevelMeter meter;
    QSignalSpy recorderNotices(&recorder, &RecordingDevice::notify);
    QSignalSpy playerNotices(&player, &RecordingDevice::notify);
    QSignalSpy levels(&meter, &LevelMeter::level);
    ASSERT_TRUE(recorder.open(folder.file("00.Wav")));
    ASSERT_TRUE(player.open(folder.file("take.wav")));

    SpeechIntoMicrophone speech;
    recorder.record();
    player.play();
    meter.setActive(true);
    ASSERT_TRUE(recorder.isRecording()) << recorder.errorText().toStdString();
    ASSERT_TRUE(player.isPlaying()) << player.errorText().toStdString();
    ASSERT_TRUE(meter.isActive());
    // Qt 6.4's PulseAudio sink can hang when the server dies during one of
    // its writes; the player hands the server what it will buffer at the
    // start (about 1 s here), so the loss comes after that.
    QTest::qWait(2000);

    ASSERT_TRUE(server_->killDaemon());
    ASSERT_TRUE(waitForSignals(recorderNotices, 1));
    ASSERT_TRUE(waitForSignals(playerNotices, 1));
    EXPECT_EQ(recorderNotices.at(0).at(0).value<Notify>(), Notify::Failure);
    EXPECT_EQ(playerNotices.at(0).at(0).value<Notify>(), Notify::Failure);
    EXPECT_FALSE(recorder.errorText().isEmpty());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(player.isPlaying());

    // What was recorded before the loss is kept and can be saved.
    EXPECT_GT(recorder.length(), 1000);
    EXPECT_LT(recorder.length(), 3500);
    EXPECT_EQ(player.length(), 5000);
    ASSERT_TRUE(recorder.save(folder.file("temp1.wav")));

    // The meter falls silent.
    QTest::qWait(200);
    const auto count = levels.count();
    QTest::qWait(300);
    EXPECT_EQ(levels.count(), count);

    // New commands fail with a notice instead of hanging; Stop stays harmless.
    recorderNotices.clear();
    recorder.record();
    recorder.stop();
    recorder.seekToEnd();
    recorder.rewind();
    recorder.play();
    ASSERT_TRUE(waitForSignals(recorderNotices, 2));
    QTest::qWait(200);
    for (const QList<QVariant>& n : recorderNotices)
        EXPECT_NE(n.at(0).value<Notify>(), Notify::Successful);
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(ServerLoss, RecordingPlayingAndTheMeterComeBackWithTheServer) {
    ASSERT_TRUE(started_) << "the private sound server did not start";
    // Run in one process after the other case, the server is gone already.
    if (!AudioServer::query().answered)
        ASSERT_TRUE(server_->start());
    TestFolder folder;
    RecordingDevice device;
    LevelMeter meter;
    QSignalSpy notices(&device, &RecordingDevice::notify);
    ASSERT_TRUE(device.open(folder.file("00.Wav")));
    device.record();
    ASSERT_TRUE(device.isRecording()) << device.errorText().toStdString();
    QTest::qWait(500);

    ASSERT_TRUE(server_->killDaemon());
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(device.failure(), RecordingDevice::Failure::MicrophoneLost);
    device.record();
    ASSERT_TRUE(waitForSignals(notices, 2));
    EXPECT_EQ(device.failure(), RecordingDevice::Failure::NoMicrophone);
    // Longer than a client library waits before its one attempt to reconnect.
    QTest::qWait(4000);

    ASSERT_TRUE(server_->start());
    expectRecordPlayAndMeterWork(device, meter);
}

} // namespace
