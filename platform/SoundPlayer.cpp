/*
 * Plays a WAVE file through a QAudioSink that reads from an in-memory buffer. Because the sink
 * goes idle once its data is handed over, finished is emitted only after the sound's length plus a
 * margin has passed since the start. play first releases any sound still playing. release tears
 * down the sink, the buffer and the end timer, and it also runs on errors and when the end timer
 * fires.
 */
#include "SoundPlayer.h"

#include "AudioServer.h"
#include "AudioWave.h"

#include <QApplication>
#include <QAudioSink>
#include <QBuffer>
#include <QTimer>

namespace {

// Time the server needs, beyond the length of the sound, to play its end.
constexpr int kOutputLatencyMarginMs = 60;

} // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent), endTimer_(new QTimer(this)) {
    endTimer_->setSingleShot(true);
    endTimer_->setTimerType(Qt::PreciseTimer);
    connect(endTimer_, &QTimer::timeout, this, [this] {
        release();
        emit finished();
    });
}

SoundPlayer::~SoundPlayer() {
    endTimer_->stop();
    // Disconnected first so that no state change of the sink reaches this object while it is being
    // destroyed.
    if (sink_)
        disconnect(sink_, nullptr, this, nullptr);
    sink_ = nullptr;
    AudioServer::deleteStreams(this);
}

bool SoundPlayer::play(const QString& waveFile) {
    release();
    auto wave = readPcmWave(waveFile, nullptr);
    if (!wave)
        return false;
    const QAudioDevice output = AudioServer::defaultOutput();
    if (output.isNull())
        return false;
    buffer_ = new QBuffer(this);
    buffer_->setData(wave->samples);
    buffer_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(output, wave->format.toQAudioFormat(), this);
    // The whole sound goes to the server at once, so that the sink does not
    // write while it plays (see RecordingDevice::play).
    sink_->setBufferSize(wave->samples.size());
    durationMs_ = wave->format.bytesToMs(wave->samples.size());
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) { onStateChanged(state); });
    clock_.start();
    sink_->start(buffer_);
    // start can fail at once. sink_ is checked again because a state change during start may
    // already have released it.
    if (sink_ && sink_->error() != QAudio::NoError) {
        release();
        return false;
    }
    return true;
}

void SoundPlayer::onStateChanged(int state) {
    if (!sink_)
        return;
    if (state == QAudio::IdleState && buffer_ && buffer_->atEnd() && !endTimer_->isActive()) {
        // Waits only for what is left of the sound. For example, a 500 ms sound that turns idle
        // after 120 ms starts the timer at 500 + 60 - 120 = 440 ms; the wait is never negative.
        endTimer_->start(static_cast<int>(qMax<qint64>(0, durationMs_ + kOutputLatencyMarginMs - clock_.elapsed())));
    } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
        release();
    }
}

void SoundPlayer::systemBeep() { QApplication::beep(); }

void SoundPlayer::release() {
    endTimer_->stop();
    if (sink_) {
        disconnect(sink_, nullptr, this, nullptr);
        sink_->stop();
        sink_->deleteLater();
        sink_ = nullptr;
    }
    if (buffer_) {
        buffer_->deleteLater();
        buffer_ = nullptr;
    }
}
