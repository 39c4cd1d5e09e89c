#pragma once
// Helpers for the tests that use the private sound server of
// scripts/test-audio.sh: speech fed into its virtual microphone, PCM test
// data, and waits for signals that end in failure instead of hanging.

#include "platform/AudioWave.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        started_ = recorder_.waitForStarted(5000);
        // The stream needs a moment to connect before it hears anything.
        QTest::qWait(300);
    }
    ~SpeakerMonitor() { finish(); }
    bool started() const { return started_; }
    QByteArray finish() {
        if (recorder_.state() != QProcess::NotRunning) {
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
    int soundingMs() const { return count * 20; }                        // windows with the tone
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

} // namespace audiotest
