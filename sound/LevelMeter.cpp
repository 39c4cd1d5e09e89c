#include "LevelMeter.h"

#include "sound/pulse/AudioServer.h"

#include "sound/pulse/PulseStream.h"

#include <QtEndian>

LevelMeter::LevelMeter(QObject* parent) : QObject(parent), stream_(new PulseStream(this)) {
    connect(stream_, &PulseStream::readyRead, this, &LevelMeter::readBuffers);
    // The server went away: the meter goes quiet.
    connect(stream_, &PulseStream::failed, this, &LevelMeter::stopCapture);
}

LevelMeter::~LevelMeter() { stream_->disconnect(this); }

bool LevelMeter::isActive() const { return stream_->isActive(); }

void LevelMeter::setActive(bool active) {
    if (active == isActive())
        return;
    if (!active) {
        stopCapture();
        return;
    }
    const AudioServer::Device microphone = AudioServer::defaultInput();
    if (microphone.isNull())
        return;
    // The server hands over one 50 ms buffer at a time: larger pieces would
    // make the meter jump instead of following the voice.
    pending_.clear();
    stream_->startCapture(microphone.name, PcmFormat{1, kSampleRate, 16}, kBufferBytes);
}

int LevelMeter::peakPercent(QByteArrayView samples) {
    int highest = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2)
        highest = qMax<int>(highest, qFromLittleEndian<qint16>(samples.data() + at));
    return highest * 100 / 32767;
}

void LevelMeter::readBuffers() {
    pending_.append(stream_->readAll());
    qsizetype at = 0;
    for (; at + kBufferBytes <= pending_.size(); at += kBufferBytes)
        emit level(peakPercent(QByteArrayView(pending_).sliced(at, kBufferBytes)));
    pending_.remove(0, at);
}

void LevelMeter::stopCapture() {
    stream_->stop();
    pending_.clear();
}
