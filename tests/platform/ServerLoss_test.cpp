// The sound server going away while the recorder records, plays and meters:
// the commands end with a Failure notice, the take recorded so far is kept,
// and nothing crashes or hangs. The test runs its own private server (the
// one of scripts/test-audio.sh) since it kills it.

#include "AudioTestSupport.h"

#include "platform/LevelMeter.h"
#include "platform/RecordingDevice.h"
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

// A private sound server for this process. It must be started before the
// first use of Qt Multimedia, whose connection to the server is made once.
class PrivateSoundServer {
public:
    bool start() {
        if (!dir_.isValid())
            return false;
        const QByteArray script = QByteArray(PARLORA_SOURCE_DIR) + "/scripts/test-audio.sh";
        // The background processes get /dev/null as output so that reading
        // the PIDs does not wait for them.
        const QByteArray command = "bash -c 'source \"$0\" && audio_start \"$1\" >/dev/null 2>&1 && "
                                   "echo $AUDIO_DAEMON_PID ${AUDIO_SILENCE_PIDS[*]}' '" +
                                   script + "' '" + dir_.path().toLocal8Bit() + "'";
        FILE* out = ::popen(command.constData(), "r");
        if (!out)
            return false;
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, out) != nullptr;
        const int status = ::pclose(out);
        if (!read || status != 0)
            return false;
        for (const QByteArray& pid : QByteArray(line).simplified().split(' '))
            pids_.push_back(pid.toInt());
        if (pids_.empty() || pids_.front() <= 0)
            return false;
        const QByteArray root = dir_.path().toLocal8Bit();
        ::setenv("XDG_RUNTIME_DIR", root + "/runtime", 1);
        ::setenv("PULSE_RUNTIME_PATH", root + "/runtime/pulse", 1);
        ::setenv("PULSE_COOKIE", root + "/cookie", 1);
        ::setenv("PULSE_SERVER", "unix:" + root + "/runtime/pulse/native", 1);
        ::setenv("PARLORA_TEST_SPEECH", root + "/speech.wav", 1);
        return true;
    }

    // Kills the daemon as a crash would, and waits until it is gone.
    bool killDaemon() {
        if (pids_.empty())
            return false;
        ::kill(pids_.front(), SIGKILL);
        for (int i = 0; i < 500 && ::kill(pids_.front(), 0) == 0; ++i)
            QTest::qWait(10);
        return ::kill(pids_.front(), 0) != 0;
    }

    ~PrivateSoundServer() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGTERM);
    }

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/parlora-serverloss-XXXXXX")};
    std::vector<pid_t> pids_;
};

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

} // namespace
