// A sound server with a speaker and no microphone: recording fails with a
// notice and the level meter stays quiet, while playing still works. The
// test runs its own server, and points this process at it before any
// connection is made.

#include "support/AudioTestSupport.h"

#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"
#include "sound/pulse/AudioServer.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace audiotest;
using Notify = RecordingDevice::Notify;

namespace {

// A private daemon whose only device is a null sink; its monitor is no
// microphone (Qt does not offer monitors as inputs).
class ServerWithoutMicrophone {
public:
    // Writes a script for a daemon on its own socket with a null sink as the only device, points
    // this process at that socket, starts the daemon and polls until it answers. Any failed step
    // gives false.
    bool start() {
        if (!dir_.isValid())
            return false;
        const QString root = dir_.path();
        QDir().mkpath(root + "/runtime/pulse");
        QDir().mkpath(root + "/home");
        // Owner-only access, as XDG_RUNTIME_DIR rules require of a runtime directory.
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = root + "/runtime/pulse/native";
        QFile script(root + "/daemon.pa");
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(("load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n" +
                      "load-module module-null-sink sink_name=speaker\n" + "set-default-sink speaker\n")
                         .toLocal8Bit());
        script.close();
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"), 1);
        ::setenv("PULSE_RUNTIME_PATH", QFile::encodeName(root + "/runtime/pulse"), 1);
        ::setenv("PULSE_COOKIE", QFile::encodeName(root + "/cookie"), 1);
        ::setenv("PULSE_SERVER", QFile::encodeName("unix:" + socket), 1);

        // systemEnvironment() is read after the setenv calls, so the daemon gets the same runtime
        // paths; HOME points into the temporary folder so the daemon does not use the real home.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root + "/home");
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --daemonize=no keeps the daemon a child of daemon_ so the destructor can end it;
        // --exit-idle-time=-1 stops it quitting between tests.
        daemon_.start("pulseaudio", {"-n", "-F", script.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--log-target=file:" + root + "/pulse.log"});
        if (!daemon_.waitForStarted(5000))
            return false;
        // Up to 100 tries 50 ms apart, about five seconds plus the time pactl takes.
        for (int i = 0; i < 100; ++i) {
            if (answers())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // pactl reaches the private daemon through the PULSE_SERVER set in start(); only a normal exit
    // with code 0 within five seconds counts as an answer.
    static bool answers() {
        QProcess pactl;
        pactl.setStandardOutputFile(QProcess::nullDevice());
        pactl.setStandardErrorFile(QProcess::nullDevice());
        pactl.start("pactl", {"info"});
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }

    // Asks the daemon to end, and kills it if it is still running after five seconds.
    ~ServerWithoutMicrophone() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }

private:
    // Declared before daemon_, so it is destroyed after it and removed only once the destructor
    // has stopped the daemon.
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/parlora-nomic-XXXXXX")};
    QProcess daemon_;
};

class NoMicrophone : public ::testing::Test {
protected:
    // One daemon for the whole suite; the result is kept rather than asserted, so each test fails
    // in SetUp with a message.
    static void SetUpTestSuite() {
        server_ = new ServerWithoutMicrophone;
        started_ = server_->start();
    }
    static void TearDownTestSuite() {
        // The destructor stops the daemon.
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << "the private sound server did not start";
        // Each test starts on a 500 ms take, so the length and position checks below can expect
        // 500.
        ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(recordingFormat(), tone(500))));
        ASSERT_TRUE(device.open(folder.file("take.wav")));
    }

    static inline ServerWithoutMicrophone* server_ = nullptr;
    static inline bool started_ = false;

    TestFolder folder;
    RecordingDevice device;
    QSignalSpy notices{&device, &RecordingDevice::notify};
};

TEST_F(NoMicrophone, TheServerAnswersButOffersNoInput) {
    const AudioServer::Devices devices = AudioServer::query();
    ASSERT_TRUE(devices.answered);
    EXPECT_EQ(devices.sinks, QList<QByteArray>{"speaker"});
    EXPECT_TRUE(AudioServer::defaultInput().isNull());
    EXPECT_EQ(AudioServer::defaultOutput().id(), "speaker");
}

TEST_F(NoMicrophone, RecordFailsWithANoticeThatSaysWhy) {
    device.seekToEnd();
    // Record fails for lack of an input; the take keeps its 500 ms.
    device.record();
    EXPECT_FALSE(device.isRecording());
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notices.at(0).at(0).value<Notify>(), Notify::Failure);
    EXPECT_TRUE(device.errorText().contains("microphone")) << device.errorText().toStdString();
    EXPECT_EQ(device.length(), 500);
}

TEST_F(NoMicrophone, LevelMeterStaysOff) {
    LevelMeter meter;
    QSignalSpy levels(&meter, &LevelMeter::level);
    meter.setActive(true);
    // Switching on with no input leaves the meter off, and 200 ms (four buffers) bring no level.
    EXPECT_FALSE(meter.isActive());
    QTest::qWait(200);
    EXPECT_EQ(levels.count(), 0);
}

TEST_F(NoMicrophone, PlayingStillWorks) {
    device.play();
    ASSERT_TRUE(device.isPlaying()) << device.errorText().toStdString();
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notices.at(0).at(0).value<Notify>(), Notify::Successful);
    // Playing ran to the end of the 500 ms take on the null sink.
    EXPECT_EQ(device.position(), 500);
}

TEST_F(NoMicrophone, AMicrophoneThatAppearsIsUsedAtTheNextRec) {
    LevelMeter meter;
    device.seekToEnd();
    device.record();
    ASSERT_TRUE(waitForSignals(notices, 1));
    // The first record fails, and failure() names the missing microphone.
    EXPECT_EQ(device.failure(), RecordingDevice::Failure::NoMicrophone);

    // The microphone of scripts/test-audio.sh, plugged in now.
    for (const QStringList& module :
         {QStringList{"module-null-sink", "sink_name=micfeed"},
          QStringList{"module-remap-source", "source_name=mic", "master=micfeed.monitor", "channels=1"}}) {
        QProcess pactl;
        // The modules are loaded into the running private daemon, so the microphone appears after
        // the device and meter already exist.
        pactl.start("pactl", QStringList{"load-module"} + module);
        ASSERT_TRUE(pactl.waitForFinished(5000) && pactl.exitCode() == 0) << module.join(' ').toStdString();
    }
    // realTime lives to the end of the test; the wait below needs micfeed running in real time
    // before anything is recorded.
    SilenceInto realTime("micfeed");
    ASSERT_TRUE(QTest::qWaitFor([] { return sinkRunsInRealTime("micfeed"); }, 10000));
    // The speech comes from the test sound server's own script.
    ASSERT_FALSE(speechFile().isEmpty()) << kNoServerHint;
    // The same device and meter, not reopened, now record, play and meter through the microphone
    // that appeared.
    expectRecordPlayAndMeterWork(device, meter);
}

} // namespace
