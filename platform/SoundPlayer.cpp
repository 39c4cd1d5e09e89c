#include "SoundPlayer.h"

#include "AudioServer.h"
#include "AudioWave.h"

#include <QApplication>
#include <QAudioSink>
#include <QBuffer>

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() {
    if (sink_)
        sink_->stop();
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
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        const bool ended = state == QAudio::IdleState && buffer_ && buffer_->atEnd();
        const bool failed = state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError;
        if (ended || failed) {
            release();
            if (ended)
                emit finished();
        }
    });
    sink_->start(buffer_);
    if (sink_ && sink_->error() != QAudio::NoError) {
        release();
        return false;
    }
    return true;
}

void SoundPlayer::systemBeep() { QApplication::beep(); }

void SoundPlayer::release() {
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
