/*
 * Keeps the take in memory as take_ plus tail_, split at the recording position, and drives two
 * sound-server streams: one captures and one plays. Every command first ends the running one
 * through endCommand, which goes to endRecording or endPlayback. Each of those stops its stream,
 * settles positionBytes_ and posts exactly one queued notice. Captured data goes from readyRead
 * through readCapture into take_ and the journal, with an incomplete frame carried over to the
 * next read. generation_, raised by close and the destructor, lets postNotify drop notices that
 * belong to an earlier element.
 */
#include "RecordingDevice.h"

#include "TakeJournal.h"
#include "sound/pulse/AudioServer.h"
#include "sound/pulse/PulseStream.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// The capture arrives in pieces this long; stopping loses nothing of them.
constexpr int kCaptureFragmentMs = 50;

} // namespace

RecordingDevice::RecordingDevice(QObject* parent)
    : QObject(parent), capture_(new PulseStream(this)), playback_(new PulseStream(this)) {
    connect(capture_, &PulseStream::readyRead, this, &RecordingDevice::readCapture);
    connect(capture_, &PulseStream::failed, this, [this] {
        // The mode check means a stream failure outside a recording ends nothing and posts no
        // second notice.
        if (mode_ != Mode::Recording)
            return;
        // The server went away or the microphone vanished: keep what was
        // recorded and report the failure.
        failure_ = Failure::MicrophoneLost;
        errorText_ = QStringLiteral("Recording stopped: the sound server or the microphone is no longer available.");
        endRecording(Notify::Failure);
    });
    connect(playback_, &PulseStream::finished, this, [this] {
        // A playback that finished leaves the position at the end of the take.
        if (mode_ == Mode::Playing)
            endPlayback(Notify::Successful, take_.size());
    });
    connect(playback_, &PulseStream::failed, this, [this] {
        if (mode_ != Mode::Playing)
            return;
        failure_ = Failure::OutputLost;
        errorText_ = QStringLiteral("Playing stopped: the sound server or the output is no longer available.");
        // The position becomes the point actually heard, so a later play resumes there.
        endPlayback(Notify::Failure, playStartBytes_ + playedBytes());
    });
}

RecordingDevice::~RecordingDevice() {
    // No notice may come out of a device being destroyed: drop those on
    // their way. The streams stop without signalling.
    ++generation_;
    capture_->disconnect(this);
    playback_->disconnect(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

bool RecordingDevice::open(const QString& fileName) {
    // Closing first means a failed read still drops the old take and leaves mode_ Closed.
    close();
    QString error;
    auto wave = readPcmWave(fileName, &error);
    if (!wave) {
        errorText_ = error;
        return false;
    }
    return openSamples(wave->format, wave->samples);
}

bool RecordingDevice::openSamples(const PcmFormat& format, const QByteArray& samples) {
    close();
    if (!format.isValid()) {
        errorText_ = QStringLiteral("The recording format is not one the device can use.");
        return false;
    }
    format_ = format;
    // Bytes that do not fill a whole frame are cut off: with 4-byte frames, 10 bytes keep 8.
    take_ = samples.left(samples.size() - samples.size() % format.bytesPerFrame());
    positionBytes_ = 0;
    errorText_.clear();
    mode_ = Mode::Stopped;
    return true;
}

void RecordingDevice::close() {
    // endCommand posts Aborted here, but the generation raised just below makes that notice
    // dropped, so a close is never notified.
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
    // A running playback ends Superseded before the microphone is looked for.
    endCommand(Notify::Superseded);
    if (mode_ == Mode::Closed) {
        fail(Failure::NotOpen, QStringLiteral("The recording device is not open."));
        return;
    }
    const AudioServer::Device microphone = AudioServer::defaultInput();
    if (microphone.isNull()) {
        fail(Failure::NoMicrophone,
             QStringLiteral("No microphone is available: the sound server is not running or has no input device."));
        return;
    }
    if (!capture_->startCapture(microphone.name, format_, static_cast<int>(format_.msToBytes(kCaptureFragmentMs)))) {
        fail(Failure::NoMicrophone, QStringLiteral("The microphone \"%1\" cannot be opened for recording: %2")
                                        .arg(microphone.description, capture_->errorText()));
        return;
    }
    // The take is split only after the capture has started, so a failed start leaves it whole. For
    // example, a 1000-byte take at position 400 keeps 400 bytes in take_ and moves 600 bytes to
    // tail_.
    partialFrame_.clear();
    tail_ = take_.mid(positionBytes_);
    take_.truncate(positionBytes_);
    // The journal is handed the head so it can keep its current file when that file already holds
    // exactly these bytes.
    if (journal_)
        journal_->prepare(format_, take_);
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
    // A position past the end is clamped, and at the end the command succeeds without contacting
    // the server.
    positionBytes_ = qMin<qint64>(from, take_.size());
    if (positionBytes_ >= take_.size()) {
        // Nothing left to play: the command is complete at once.
        postNotify(Notify::Successful);
        return;
    }
    const AudioServer::Device output = AudioServer::defaultOutput();
    if (output.isNull()) {
        fail(Failure::NoOutput,
             QStringLiteral("No sound output is available: the sound server is not running or has no output device."));
        return;
    }
    if (!playback_->startPlayback(output.name, format_, take_.mid(positionBytes_))) {
        fail(Failure::NoOutput, QStringLiteral("The sound output \"%1\" cannot be opened for playing: %2")
                                    .arg(output.description, playback_->errorText()));
        return;
    }
    // Playback plays a copy that starts at positionBytes_, so position() adds playStartBytes_ to
    // the bytes played.
    playStartBytes_ = positionBytes_;
    mode_ = Mode::Playing;
}

bool RecordingDevice::save(const QString& fileName) {
    if (mode_ == Mode::Closed) {
        errorText_ = QStringLiteral("The recording device is not open.");
        return false;
    }
    // samples() joins tail_, so a save during recording writes what has been captured so far plus
    // the rest of the take.
    if (!writePcmWave(fileName, format_, samples())) {
        errorText_ = QStringLiteral("The recording cannot be saved to \"%1\".").arg(fileName);
        return false;
    }
    return true;
}

// tail_ is counted too, so the length during recording covers the whole take.
qint64 RecordingDevice::length() const { return format_.bytesToMs(take_.size() + tail_.size()); }

qint64 RecordingDevice::position() const {
    switch (mode_) {
    // While recording, the position is the recording point plus everything captured so far.
    case Mode::Recording: return format_.bytesToMs(take_.size());
    case Mode::Playing: return format_.bytesToMs(playStartBytes_ + playedBytes());
    default: return format_.bytesToMs(positionBytes_);
    }
}

qint64 RecordingDevice::trackLength(int track) const { return track == 1 ? length() : 0; }

QByteArray RecordingDevice::samples() const { return tail_.isEmpty() ? take_ : take_ + tail_; }

// In Stopped or Closed mode nothing ends and no notice is posted.
void RecordingDevice::endCommand(Notify result) {
    if (mode_ == Mode::Recording)
        endRecording(result);
    else if (mode_ == Mode::Playing)
        endPlayback(result, playStartBytes_ + playedBytes());
}

void RecordingDevice::endRecording(Notify result) {
    // The stream keeps what the server delivered before the stop.
    capture_->stop();
    // readCapture still sees Recording here, because mode_ changes below, so the data already
    // delivered is drained into the take.
    readCapture();
    partialFrame_.clear();
    // The position lands just after the new material, before the re-attached tail. With a head of
    // 400 bytes and 800 captured, it becomes 1200 bytes in a take of 1800.
    positionBytes_ = take_.size();
    take_.append(tail_);
    if (journal_)
        journal_->settle(tail_);
    tail_.clear();
    mode_ = Mode::Stopped;
    postNotify(result);
}

void RecordingDevice::endPlayback(Notify result, qint64 positionBytes) {
    playback_->stop();
    // The clamp keeps a played count reported by the stream within the take.
    positionBytes_ = qBound<qint64>(0, positionBytes, take_.size());
    mode_ = Mode::Stopped;
    postNotify(result);
}

void RecordingDevice::readCapture() {
    if (mode_ != Mode::Recording)
        return;
    QByteArray data = partialFrame_ + capture_->readAll();
    // With 4-byte frames, 2 carried bytes plus 9 read make 11: 8 are appended and 3 wait for the
    // next read.
    const qsizetype whole = data.size() - data.size() % format_.bytesPerFrame();
    partialFrame_ = data.mid(whole);
    data.truncate(whole);
    take_.append(data);
    if (journal_)
        journal_->append(data);
}

qint64 RecordingDevice::playedBytes() const { return mode_ == Mode::Playing ? playback_->playedBytes() : 0; }

void RecordingDevice::fail(Failure failure, const QString& text) {
    // The mode is left as it stands; only the failure kind, its text and the notice change.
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
