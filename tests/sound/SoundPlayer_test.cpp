// Short sounds played without waiting, on the test sound server's speaker.

#include "support/AudioTestSupport.h"

#include "sound/SoundPlayer.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace audiotest;

namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    // Every case fails here with the setup hint when the test-audio script has not set the speech
    // variable, since then no test sound server is in use.
    void SetUp() override { ASSERT_FALSE(speechFile().isEmpty()) << kNoServerHint; }

    TestFolder folder;
    SoundPlayer player;
    // Declared after player, so the spy connects to a player that already exists and is destroyed
    // before it.
    QSignalSpy finished{&player, &SoundPlayer::finished};
};

TEST_F(SoundPlayerTest, PlaysTheShippedBeepWithoutWaitingForIt) {
    const QString beep = folder.file("beep.wav");
    ASSERT_TRUE(parsePcmWave(folder.read("beep.wav"), nullptr)) << "the shipped beep is a PCM WAVE file";
    ASSERT_TRUE(player.play(beep));
    // play() has to return while the beep still sounds, so no finished signal may have come yet.
    EXPECT_TRUE(player.isPlaying()); // returned before the sound is over
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(waitForSignals(finished, 1));
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, TheWholeSoundIsHeard) {
    // 500 ms at 1100 Hz and amplitude 8000: 4000 samples, about 25 windows of 20 ms for
    // toneWindows to find.
    ASSERT_TRUE(folder.write("tone.wav", pcmWaveBytes(recordingFormat(), tone(500, 1100, 8000))));
    SpeakerMonitor speaker(folder.file("speaker.raw"));
    ASSERT_TRUE(speaker.started());
    ASSERT_TRUE(player.play(folder.file("tone.wav")));
    ASSERT_TRUE(waitForSignals(finished, 1));
    // Gives the monitor's lag time to bring the tone's last windows into the file.
    QTest::qWait(200);
    // Other tests share the speaker; they can only lengthen what is heard.
    EXPECT_GE(toneWindows(speaker.finish(), 1100).spanMs(), 440);
}

TEST_F(SoundPlayerTest, AFileThatIsNoPcmWaveIsNotPlayed) {
    ASSERT_TRUE(folder.write("noise.wav", "not a sound"));
    // A file with wrong contents and a file that does not exist both have to be refused.
    const QString names[] = {folder.file("noise.wav"), folder.file("missing.wav")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(player.play(name));
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST_F(SoundPlayerTest, ANewSoundCutsOffTheOneStillPlaying) {
    ASSERT_TRUE(folder.write("long.wav", pcmWaveBytes(recordingFormat(), tone(3000))));
    ASSERT_TRUE(player.play(folder.file("long.wav")));
    ASSERT_TRUE(player.play(folder.file("beep.wav")));
    ASSERT_TRUE(waitForSignals(finished, 1));
    // Leaves time for a second finished signal, if cutting off the long sound sent one.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 1); // the long sound never finished
}

} // namespace
