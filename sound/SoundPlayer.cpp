/*
 * Plays a PCM WAVE file through its own stream on the server's default output, and forwards the
 * stream's finished signal.
 */
#include "SoundPlayer.h"

#include "AudioWave.h"
#include "sound/pulse/AudioServer.h"
#include "sound/pulse/PulseStream.h"

#include <QApplication>

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent), stream_(new PulseStream(this)) {
    connect(stream_, &PulseStream::finished, this, &SoundPlayer::finished);
}

SoundPlayer::~SoundPlayer() { stream_->disconnect(this); }

bool SoundPlayer::play(const QString& waveFile) {
    // Stopping first means a failed attempt also leaves nothing playing.
    stream_->stop();
    // The reason for a read error is discarded; only false reaches the caller.
    const auto wave = readPcmWave(waveFile, nullptr);
    if (!wave)
        return false;
    const AudioServer::Device output = AudioServer::defaultOutput();
    return !output.isNull() && stream_->startPlayback(output.name, wave->format, wave->samples);
}

bool SoundPlayer::isPlaying() const { return stream_->isActive(); }

void SoundPlayer::systemBeep() { QApplication::beep(); }
