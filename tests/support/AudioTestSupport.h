#pragma once
// Helpers for the tests that use the private sound server of
// scripts/test-audio.sh: speech fed into its virtual microphone, PCM test
// data, and waits for signals that end in failure instead of hanging.

#include "sound/AudioWave.h"
#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <vector>

namespace audiotest {

// The recording format: that of the shipped "00.Wav".
inline PcmFormat recordingFormat() { return PcmFormat{1, 8000, 16}; }

inline const char* kNoServerHint =
    "these tests need the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";

inline QString speechFile() { return qEnvironmentVariable("PARLORA_TEST_SPEECH"); }

// Plays the test speech into the virtual microphone for as long as the
// object lives (the speech lasts about 5 s).
class SpeechIntoMicrophone {
public:
    SpeechIntoMicrophone() {
        player_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player_.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), speechFile()});
        started_ = player_.waitForStarted(5000);
    }
    ~SpeechIntoMicrophone() {
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished(5000);
        }
    }
    bool started() const { return started_; }

private:
    QProcess player_;
    bool started_ = false;
};

inline std::vector<qint16> int16Samples(const QByteArray& bytes) {
    std::vector<qint16> out(static_cast<size_t>(bytes.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return out;
}

// Records what the test server's speaker plays (its monitor), in the
// recording format, for as long as the object lives.
class SpeakerMonitor {
public:
    explicit SpeakerMonitor(const QString& rawFile) : rawFile_(rawFile) {
        recorder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder_.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), QStringLiteral("speaker.monitor"), QStringLiteral("--rate=8000"),
                         QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--latency-msec=20"), rawFile});
        // Started means hearing: the speaker's monitor delivers silence
        // while nothing plays, so audio in the file shows the stream is
        // connected, however long that took on a busy machine.
        started_ = recorder_.waitForStarted(5000) && QTest::qWaitFor([this] { return recordedBytes() > 0; }, 10000);
    }
    ~SpeakerMonitor() { finish(); }
    bool started() const { return started_; }
    // What was heard up to now: the monitor lags behind the speaker, so
    // it is stopped only once a little more than that lag has arrived.
    QByteArray finish() {
        if (recorder_.state() != QProcess::NotRunning) {
            const qint64 now = recordedBytes();
            // A monitor that stalls leaves what it heard so far: the
            // caller's checks of that audio tell whether it is enough.
            static_cast<void>(QTest::qWaitFor([&] { return recordedBytes() >= now + kBytesPerSecond / 5; }, 10000));
            recorder_.terminate();
            if (!recorder_.waitForFinished(5000)) {
                recorder_.kill();
                recorder_.waitForFinished(5000);
            }
        }
        QFile file(rawFile_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static constexpr qint64 kBytesPerSecond = 8000 * 2;
    qint64 recordedBytes() const { return QFileInfo(rawFile_).size(); }

    QString rawFile_;
    QProcess recorder_;
    bool started_ = false;
};

// Where a tone of the given frequency sounds in 8000 Hz audio, in 20 ms
// windows judged by a Goertzel filter, so that other sounds on the line
// (other tests share the speaker) hardly count.
struct ToneWindows {
    int first = -1, last = -1, count = 0;
    int spanMs() const { return first < 0 ? 0 : (last - first + 1) * 20; } // first to last
    int soundingMs() const { return count * 20; }                          // windows with the tone
};

inline ToneWindows toneWindows(const QByteArray& int16Bytes, double frequency, double minAmplitude = 4000) {
    const auto samples = int16Samples(int16Bytes);
    constexpr int kWindow = 160;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 8000.0);
    ToneWindows found;
    for (size_t w = 0; (w + 1) * kWindow <= samples.size(); ++w) {
        double s1 = 0, s2 = 0;
        for (int i = 0; i < kWindow; ++i) {
            const double s0 = samples[w * kWindow + i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / kWindow;
        if (amplitude >= minAmplitude) {
            if (found.first < 0)
                found.first = int(w);
            found.last = int(w);
            ++found.count;
        }
    }
    return found;
}

// Waits until the spy has seen `count` signals; the bound only keeps a
// broken component from hanging the suite.
inline bool waitForSignals(QSignalSpy& spy, int count, int boundMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < count && clock.elapsed() < boundMs)
        QTest::qWait(10);
    return spy.count() >= count;
}

inline double rms(const QByteArray& int16Bytes) {
    const auto samples = int16Samples(int16Bytes);
    if (samples.empty())
        return 0;
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// A sine tone in the recording format.
inline QByteArray tone(int ms, double frequency = 440, double amplitude = 8000) {
    const int count = 8 * ms;
    QByteArray out(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<qint16>(amplitude * std::sin(2 * M_PI * frequency * i / 8000.0));
        qToLittleEndian(s, out.data() + 2 * i);
    }
    return out;
}

// A private sound server for this process (that of scripts/test-audio.sh),
// which a test can kill and start again.
class PrivateSoundServer {
public:
    // Points this process's sound clients at the server's folder, whether
    // the server runs there yet or not.
    void pointClientsHere() const {
        const QByteArray root = dir_.path().toLocal8Bit();
        ::setenv("XDG_RUNTIME_DIR", root + "/runtime", 1);
        ::setenv("PULSE_RUNTIME_PATH", root + "/runtime/pulse", 1);
        ::setenv("PULSE_COOKIE", root + "/cookie", 1);
        ::setenv("PULSE_SERVER", "unix:" + root + "/runtime/pulse/native", 1);
        ::setenv("PARLORA_TEST_SPEECH", root + "/speech.wav", 1);
    }

    // Starts the server (again, after killDaemon) and points the clients at it.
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
        const size_t before = pids_.size();
        for (const QByteArray& pid : QByteArray(line).simplified().split(' '))
            pids_.push_back(pid.toInt());
        if (pids_.size() == before || pids_.front() <= 0)
            return false;
        daemon_ = pids_[before];
        pointClientsHere();
        return true;
    }

    // Kills the daemon as a crash would, and waits until it is gone.
    bool killDaemon() {
        if (daemon_ <= 0)
            return false;
        ::kill(daemon_, SIGKILL);
        for (int i = 0; i < 500 && ::kill(daemon_, 0) == 0; ++i)
            QTest::qWait(10);
        return ::kill(daemon_, 0) != 0;
    }

    // Stops the daemon as a machine under heavy load would leave it: alive,
    // its socket open, but answering nothing until resume().
    bool pause() { return daemon_ > 0 && ::kill(daemon_, SIGSTOP) == 0; }
    bool resume() { return daemon_ > 0 && ::kill(daemon_, SIGCONT) == 0; }

    ~PrivateSoundServer() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
        }
    }

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/parlora-serverloss-XXXXXX")};
    std::vector<pid_t> pids_; // the daemons and their streams of silence
    pid_t daemon_ = 0;
};

// How long a recording ran, as far as the clock can tell: at most from just
// before the record command to just after the stop, at least from just
// after the record command (the stream is running) to just before the stop.
class RecordingClock {
public:
    void beforeRecord() { outer_.start(); }
    void afterRecord() { inner_.start(); }
    void beforeStop() { atLeast_ = inner_.elapsed(); }
    void afterStop() { atMost_ = outer_.elapsed(); }
    qint64 atMost() const { return atMost_; }
    qint64 atLeast() const { return atLeast_; }

private:
    QElapsedTimer outer_, inner_;
    qint64 atMost_ = 0, atLeast_ = 0;
};

// A take holds what the clock says, less what the server had not handed
// over yet when it stopped. Checked against the clock and not against the
// planned waits, which a busy machine stretches.
inline void expectTakeSpans(qint64 takeMs, const RecordingClock& clock) {
    EXPECT_LE(takeMs, clock.atMost() + 20) << "at most " << clock.atMost() << " ms";
    EXPECT_GE(takeMs, clock.atLeast() - 400) << "at least " << clock.atLeast() << " ms";
}

// A stream of silence into a null sink for as long as the object lives,
// as scripts/test-audio.sh keeps one in each of its sinks: without a
// low-latency client a null sink works in blocks of about 2 s.
class SilenceInto {
public:
    explicit SilenceInto(const QString& sink) {
        pacat_.setStandardInputFile(QStringLiteral("/dev/zero"));
        pacat_.start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), sink,
                      QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"), QStringLiteral("--format=s16le")});
        pacat_.waitForStarted(5000);
    }
    ~SilenceInto() {
        pacat_.kill();
        pacat_.waitForFinished(5000);
    }

private:
    QProcess pacat_;
};

// Whether the named sink runs in real time: a configured latency and the
// present one both below 100 ms.
inline bool sinkRunsInRealTime(const QByteArray& sink) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return false;
    QByteArray name;
    for (const QByteArray& line : pactl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "Name:")
            name = words[1];
        if (name != sink || words.size() < 5 || words[0] != "Latency:")
            continue;
        const qint64 now = words[1].toLongLong(), configured = words[4].toLongLong();
        return now < 100000 && configured > 0 && configured < 100000;
    }
    return false;
}

// Records speech for a second (after what the device holds), with the
// level meter on, and plays the take back: the whole recorder works.
inline void expectRecordPlayAndMeterWork(RecordingDevice& device, LevelMeter& meter) {
    QSignalSpy notices(&device, &RecordingDevice::notify);
    QSignalSpy levels(&meter, &LevelMeter::level);
    SpeechIntoMicrophone speech;
    ASSERT_TRUE(speech.started());
    const qint64 before = device.length();
    device.seekToEnd();
    device.record();
    ASSERT_TRUE(device.isRecording()) << device.errorText().toStdString();
    meter.setActive(true);
    EXPECT_TRUE(meter.isActive());
    QTest::qWait(1000);
    device.stop();
    meter.setActive(false);
    EXPECT_GT(device.length() - before, 700);
    EXPECT_GT(levels.count(), 5);
    EXPECT_GT(rms(device.samples().mid(int(before) * 16)), 300.0);

    device.rewind();
    device.play();
    ASSERT_TRUE(device.isPlaying()) << device.errorText().toStdString();
    ASSERT_TRUE(waitForSignals(notices, 2, device.length() + 5000));
    EXPECT_EQ(notices.at(1).at(0).value<RecordingDevice::Notify>(), RecordingDevice::Notify::Successful);
}

} // namespace audiotest
