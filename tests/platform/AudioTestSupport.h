#pragma once
// Helpers for the tests that use the private sound server of
// scripts/test-audio.sh: speech fed into its virtual microphone, PCM test
// data, and waits for signals that end in failure instead of hanging.

#include "platform/AudioWave.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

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

// Waits until the spy has seen `count` signals; the bound only keeps a
// broken component from hanging the suite.
inline bool waitForSignals(QSignalSpy& spy, int count, int boundMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < count && clock.elapsed() < boundMs)
        QTest::qWait(10);
    return spy.count() >= count;
}

inline std::vector<qint16> int16Samples(const QByteArray& bytes) {
    std::vector<qint16> out(static_cast<size_t>(bytes.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return out;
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
