/*
 * Measures how loud the default microphone is, for a level display. setActive opens a mono 16-bit
 * capture stream on the default input device and connects its readyRead to readBuffers.
 * readBuffers collects the captured bytes in pending_ and emits level once per whole buffer of
 * kBufferBytes, giving that buffer's peak as a percentage. stopCapture tears the stream down and
 * drops any partial buffer. It runs when the meter is switched off, when the stream fails to
 * start, and when the stream stops with an error.
 */
#include "LevelMeter.h"

#include "AudioServer.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QtEndian>

LevelMeter::LevelMeter(QObject* parent) : QObject(parent) {}

// Signals are disconnected first, so that nothing emitted while the streams are deleted runs a
// slot of this object.
LevelMeter::~LevelMeter() {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    if (io_)
        disconnect(io_, nullptr, this, nullptr);
    source_ = nullptr;
    AudioServer::deleteStreams(this);
}

void LevelMeter::setActive(bool active) {
    if (active == isActive())
        return;
    if (!active) {
        stopCapture();
        return;
    }
    const QAudioDevice microphone = AudioServer::defaultInput();
    if (microphone.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The stream's own buffer stays at its default, one 50 ms fragment:
    // a larger one makes the server deliver several buffers at once, and
    // the meter would jump instead of following the voice.
    source_ = new QAudioSource(microphone, format, this);
    // The lambda checks source_ because stopCapture sets it to null; a stop without an error
    // leaves the meter as it is.
    connect(source_, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // The server went away: the meter goes quiet.
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
            stopCapture();
    });
    QIODevice* io = source_->start();
    if (!io || source_->error() != QAudio::NoError) {
        stopCapture();
        return;
    }
    io_ = io;
    connect(io, &QIODevice::readyRead, this, &LevelMeter::readBuffers);
}

int LevelMeter::peakPercent(QByteArrayView samples) {
    int highest = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2)
        highest = qMax<int>(highest, qFromLittleEndian<qint16>(samples.data() + at));
    // The peak is the largest positive sample scaled so that 32767 gives 100, e.g. 16384 gives 50;
    // negative samples never raise it, and a trailing odd byte is ignored.
    return highest * 100 / 32767;
}

void LevelMeter::readBuffers() {
    if (!io_)
        return;
    // readAll may return several buffers' worth at once, and each whole buffer below gets its own
    // level signal.
    pending_.append(io_->readAll());
    qsizetype at = 0;
    for (; at + kBufferBytes <= pending_.size(); at += kBufferBytes)
        emit level(peakPercent(QByteArrayView(pending_).sliced(at, kBufferBytes)));
    // Bytes past the last whole buffer stay in pending_ for the next call, so each emitted level
    // covers exactly kBufferBytes of samples.
    pending_.remove(0, at);
}

void LevelMeter::stopCapture() {
    if (source_) {
        disconnect(source_, nullptr, this, nullptr);
        source_->stop();
        source_->deleteLater();
        // deleteLater is used rather than delete because stopCapture can run inside the stream's
        // own stateChanged signal.
        source_ = nullptr;
    }
    io_ = nullptr;
    pending_.clear();
}
