// The recorder's audio components when no sound server answers: every
// command fails in an orderly way, nothing crashes or hangs.

#include "support/AudioTestSupport.h"

#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"
#include "sound/SoundPlayer.h"
#include "sound/pulse/AudioServer.h"
#include "support/TestFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace audiotest;
using Notify = RecordingDevice::Notify;

namespace {

// Before main() creates the application and the sound server connection:
// point every client at a socket nobody listens on. An explicit server
// also rules out autospawning a daemon.
const bool g_serverGone = [] {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/parlora-no-sound-server", 1);
    return true;
}();

class NoSoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_serverGone);
        ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(recordingFormat(), tone(1000))));
        ASSERT_TRUE(device.open(folder.file("take.wav"))) << device.errorText().toStdString();
    }

    Notify notice(int i) const { return notices.at(i).at(0).value<Notify>(); }

    TestFolder folder;
    RecordingDevice device;
    QSignalSpy notices{&device, &RecordingDevice::notify};
};

TEST_F(NoSoundServer, NoServerAnswers) {
    EXPECT_FALSE(AudioServer::query().answered);
    EXPECT_TRUE(AudioServer::defaultSourceName().isEmpty());
    EXPECT_TRUE(AudioServer::defaultInput().isNull());
    EXPECT_TRUE(AudioServer::defaultOutput().isNull());
}

TEST_F(NoSoundServer, RecordAndPlayFailWithANoticeAndKeepTheTake) {
    const struct {
        const char* name;
        void (RecordingDevice::*command)();
    } commands[] = {{"record", &RecordingDevice::record}, {"play", &RecordingDevice::play}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        notices.clear();
        device.rewind();
        (device.*c.command)();
        EXPECT_EQ(notices.count(), 0); // not from inside the call
        ASSERT_TRUE(waitForSignals(notices, 1));
        EXPECT_EQ(notice(0), Notify::Failure);
        EXPECT_FALSE(device.errorText().isEmpty());
        EXPECT_FALSE(device.isRecording());
        EXPECT_FALSE(device.isPlaying());
        EXPECT_EQ(device.length(), 1000);
        // Stop and seek after the failure change nothing and add no notice.
        device.stop();
        device.seekToEnd();
        EXPECT_EQ(device.position(), 1000);
        QTest::qWait(50);
        EXPECT_EQ(notices.count(), 1);
    }
}

TEST_F(NoSoundServer, TheTakeCanStillBeSaved) {
    ASSERT_TRUE(device.save(folder.file("temp1.wav")));
    EXPECT_EQ(folder.read("temp1.wav").mid(46), tone(1000));
}

TEST_F(NoSoundServer, LevelMeterStaysQuiet) {
    LevelMeter meter;
    QSignalSpy levels(&meter, &LevelMeter::level);
    meter.setActive(true);
    EXPECT_FALSE(meter.isActive());
    QTest::qWait(200);
    EXPECT_EQ(levels.count(), 0);
    meter.setActive(false);
}

TEST_F(NoSoundServer, SoundPlayerPlaysNothing) {
    SoundPlayer player;
    EXPECT_FALSE(player.play(folder.file("beep.wav")));
    EXPECT_FALSE(player.isPlaying());
    SoundPlayer::systemBeep();
}

} // namespace
