#include "RecordingDevice.h"

#include "AudioServer.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

// Time the server needs, beyond the length of the audio, to play the end
// of a stream after the sink has handed it over.
constexpr int kOutputLatencyMarginMs = 60;

// PulseAudio's largest stream buffer (4 MiB).
constexpr qint64 kLargestServerBuffer = 4 * 1024 * 1024;

// Drops a finished audio object later: its own signal may be what ended it.
template <typename T>
void dispose(T*& object) {
    if (!object)
        return;
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    object->stop();
    object->deleteLater();
    object = nullptr;
}

} // namespace

RecordingDevice::RecordingDevice(QObject* parent) : QObject(parent), playEndTimer_(new QTimer(this)) {
    playEndTimer_->setSingleShot(true);
    playEndTimer_->setTimerType(Qt::PreciseTimer);
    connect(playEndTimer_, &QTimer::timeout, this, [this] {
        if (mode_ == Mode::Playing)
            endPlayback(Notify::Successful, take_.size());
    });
}

RecordingDevice::~RecordingDevice() {
    // No notice may come out of a device being destroyed: drop those on
    // their way, including any posted while the streams close.
    ++generation_;
    playEndTimer_->stop();
    for (QObject* stream : {static_cast<QObject*>(source_), static_cast<QObject*>(captureIo_.data()),
                            static_cast<QObject*>(sink_)})
        if (stream)
            disconnect(stream, nullptr, this, nullptr);
    source_ = nullptr;
    sink_ = nullptr;
    AudioServer::deleteStreams(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

bool RecordingDevice::open(const QString& fileName) {
    close();
    QString error;
    auto wave = readPcmWave(fileName, &error);
    if (!wave) {
        errorText_ = error;
        return false;
    }
    format_ = wave->format;
    take_ = wave->samples;
    positionBytes_ = 0;
    errorText_.clear();
    mode_ = Mode::Stopped;
    return true;
}

void RecordingDevice::close() {
    endCommand(Notify::Aborted);
    // Notices still on their way belong to the element just closed.
    ++generation_;
    mode_ = Mode::Closed;
    take_.clear();
    tail_.clear();
    positionBytes_ = 0;
    format_ = PcmFormat();
}

void RecordingDevice::record() {
    if (mode_ == Mode::Recording) {
        // The running capture simply goes on for the new command.
        postNotify(Notify::Superseded);
        return;
    }
    endCommand(Notify::Superseded);
    if (mode_ == Mode::Closed) {
        fail(Failure::NotOpen, QStringLiteral("The recording device is not open."));
        return;
    }
    const QAudioDevice microphone = AudioServer::defaultInput();
    if (microphone.isNull()) {
        fail(Failure::NoMicrophone, QStringLiteral("No microphone is available: the sound server is not running or has no input device."));
        return;
    }
    source_ = new QAudioSource(microphone, format_.toQAudioFormat(), this);
    connect(source_, &QAudioSource::stateChanged, this, &RecordingDevice::onCaptureStateChanged);
    QIODevice* io = source_->start();
    if (!io || source_->error() != QAudio::NoError) {
        dispose(source_);
        fail(Failure::NoMicrophone, QStringLiteral("The microphone \"%1\" cannot be opened for recording.").arg(microphone.description()));
        return;
    }
    captureIo_ = io;
    partialFrame_.clear();
    tail_ = take_.mid(positionBytes_);
    take_.truncate(positionBytes_);
    connect(io, &QIODevice::readyRead, this, &RecordingDevice::readCapture);
    mode_ = Mode::Recording;
}

void RecordingDevice::stop() { endCommand(Notify::Aborted); }

void RecordingDevice::seekToEnd() {
    endCommand(Notify::Aborted);
    positionBytes_ = take_.size();
}

void RecordingDevice::rewind() {
    endCommand(Notify::Aborted);
    positionBytes_ = 0;
}

void RecordingDevice::play() {
    qint64 from = positionBytes_;
    if (mode_ == Mode::Playing)
        from = playStartBytes_ + playedBytes();
    endCommand(Notify::Superseded);
    if (mode_ == Mode::Closed) {
        fail(Failure::NotOpen, QStringLiteral("The recording device is not open."));
        return;
    }
    positionBytes_ = qMin<qint64>(from, take_.size());
    if (positionBytes_ >= take_.size()) {
        // Nothing left to play: the command is complete at once.
        postNotify(Notify::Successful);
        return;
    }
    const QAudioDevice output = AudioServer::defaultOutput();
    if (output.isNull()) {
        fail(Failure::NoOutput, QStringLiteral("No sound output is available: the sound server is not running or has no output device."));
        return;
    }
    playBuffer_ = new QBuffer(this);
    playBuffer_->setData(take_);
    playBuffer_->open(QIODevice::ReadOnly);
    playBuffer_->seek(positionBytes_);
    sink_ = new QAudioSink(output, format_.toQAudioFormat(), this);
    // Hand the server as much of the take as it will buffer at once (it
    // caps the buffer, at about 1 s on a null sink): the sink then stops
    // writing early. Qt 6.4's PulseAudio sink can hang for good when the
    // server dies during one of its writes (the write's error path keeps the
    // server lock), so the fewer writes the better.
    sink_->setBufferSize(qMin<qint64>(take_.size() - positionBytes_, kLargestServerBuffer));
    connect(sink_, &QAudioSink::stateChanged, this, &RecordingDevice::onPlaybackStateChanged);
    playStartBytes_ = positionBytes_;
    mode_ = Mode::Playing;
    sink_->start(playBuffer_);
    playClock_.start();
    if (sink_ && (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState)) {
        endPlayback(Notify::Failure, playStartBytes_);
        failure_ = Failure::NoOutput;
        errorText_ = QStringLiteral("The sound output \"%1\" cannot be opened for playing.").arg(output.description());
    }
}

bool RecordingDevice::save(const QString& fileName) {
    if (mode_ == Mode::Closed) {
        errorText_ = QStringLiteral("The recording device is not open.");
        return false;
    }
    if (!writePcmWave(fileName, format_, samples())) {
        errorText_ = QStringLiteral("The recording cannot be saved to \"%1\".").arg(fileName);
        return false;
    }
    return true;
}

qint64 RecordingDevice::length() const { return format_.bytesToMs(take_.size() + tail_.size()); }

qint64 RecordingDevice::position() const {
    switch (mode_) {
    case Mode::Recording: return format_.bytesToMs(take_.size());
    case Mode::Playing: return format_.bytesToMs(playStartBytes_ + playedBytes());
    default: return format_.bytesToMs(positionBytes_);
    }
}

qint64 RecordingDevice::trackLength(int track) const { return track == 1 ? length() : 0; }

QByteArray RecordingDevice::samples() const { return tail_.isEmpty() ? take_ : take_ + tail_; }

void RecordingDevice::endCommand(Notify result) {
    if (mode_ == Mode::Recording)
        endRecording(result);
    else if (mode_ == Mode::Playing)
        endPlayback(result, playStartBytes_ + playedBytes());
}

void RecordingDevice::endRecording(Notify result) {
    // Take what the server has delivered before stopping: stopping drops
    // whatever is still waiting to be read.
    readCapture();
    dispose(source_);
    captureIo_ = nullptr;
    partialFrame_.clear();
    positionBytes_ = take_.size();
    take_.append(tail_);
    tail_.clear();
    mode_ = Mode::Stopped;
    postNotify(result);
}

void RecordingDevice::endPlayback(Notify result, qint64 positionBytes) {
    playEndTimer_->stop();
    dispose(sink_);
    if (playBuffer_) {
        playBuffer_->deleteLater();
        playBuffer_ = nullptr;
    }
    positionBytes_ = qBound<qint64>(0, positionBytes, take_.size());
    mode_ = Mode::Stopped;
    postNotify(result);
}

void RecordingDevice::readCapture() {
    if (!captureIo_)
        return;
    QByteArray data = partialFrame_ + captureIo_->readAll();
    const qsizetype whole = data.size() - data.size() % format_.bytesPerFrame();
    partialFrame_ = data.mid(whole);
    data.truncate(whole);
    take_.append(data);
}

void RecordingDevice::onCaptureStateChanged(QAudio::State state) {
    if (mode_ != Mode::Recording || !source_)
        return;
    if (state == QAudio::StoppedState && source_->error() != QAudio::NoError) {
        // The server went away or the microphone vanished: keep what was
        // recorded and report the failure.
        failure_ = Failure::MicrophoneLost;
        errorText_ = QStringLiteral("Recording stopped: the sound server or the microphone is no longer available.");
        endRecording(Notify::Failure);
    }
}

void RecordingDevice::onPlaybackStateChanged(QAudio::State state) {
    if (mode_ != Mode::Playing || !sink_)
        return;
    if (state == QAudio::IdleState && playBuffer_ && playBuffer_->atEnd()) {
        // Let the server play what it still holds before closing the
        // stream, which would drop it.
        const qint64 duration = format_.bytesToMs(take_.size() - playStartBytes_);
        const qint64 remaining = duration + kOutputLatencyMarginMs - playClock_.elapsed();
        if (remaining > 0)
            playEndTimer_->start(static_cast<int>(remaining));
        else
            endPlayback(Notify::Successful, take_.size());
    } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
        failure_ = Failure::OutputLost;
        errorText_ = QStringLiteral("Playing stopped: the sound server or the output is no longer available.");
        endPlayback(Notify::Failure, playStartBytes_ + playedBytes());
    }
}

qint64 RecordingDevice::playedBytes() const {
    if (!sink_ || !playClock_.isValid())
        return 0;
    // The whole take is with the server from the start, so what has been
    // heard is told by the clock.
    const qint64 played = qMin(format_.msToBytes(playClock_.elapsed()), qint64(take_.size()) - playStartBytes_);
    return qMax<qint64>(0, played - played % format_.bytesPerFrame());
}

void RecordingDevice::fail(Failure failure, const QString& text) {
    failure_ = failure;
    errorText_ = text;
    postNotify(Notify::Failure);
}

void RecordingDevice::postNotify(Notify result) {
    // Completion notices arrive through the event loop, as posted messages
    // would, so a handler never runs inside the command that caused it.
    // Those of commands on an element that has since been closed are
    // dropped, so that none arrives after the device has been reopened.
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, result, generation] {
            if (generation == generation_)
                emit notify(result);
        },
        Qt::QueuedConnection);
}
