#pragma once
// The wave-audio recording device: it is opened on a WAVE file (the element),
// whose format becomes the recording format and whose samples are the start
// of the take; it records from the microphone into the take, plays the take
// back, and saves it as a WAVE file. The take lives in memory until saved.
//
// Lengths and positions are whole milliseconds of the recording format.
// Recording goes on at the current position: what is recorded is inserted
// there, so after a stop and a seek to the end it adds to the take, and
// after a rewind it goes before what was there. A record command while
// recording takes over from the running one and the capture goes on without
// a gap. Playing runs from the current position to the end of the take;
// its position is what has been heard.
//
// Every record and play command ends with exactly one notify signal,
// delivered later through the event loop, never from inside the call:
//   Successful  the playback ran to the end of the take;
//   Superseded  a new record or play command took over;
//   Aborted     stop or a seek ended it;
//   Failure     no sound server, no microphone or output, the server went
//               away, or the device was not open (failure() says which,
//               errorText() in more detail).
//
// Closing the device ends its commands without a notice, and drops the
// notices still on their way: they belong to the element that was closed,
// and a window that opens a new take must not hear of the old one.
//
// Capture and playback go straight to the sound server (PulseStream), which
// is looked for anew at every record and play command: one that was away
// when the program started, or restarted since, is found again.

#include "AudioWave.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class PulseStream;
class TakeJournal;

class RecordingDevice : public QObject {
    Q_OBJECT
public:
    enum class Notify { Successful, Superseded, Aborted, Failure };
    Q_ENUM(Notify)
    // What the last failed command ran into.
    enum class Failure {
        None,
        NotOpen,        // the device was not open
        NoMicrophone,   // no server, no input device, or it cannot be opened
        MicrophoneLost, // the server or the microphone went away while recording
        NoOutput,       // no server, no output device, or it cannot be opened
        OutputLost,     // the server or the output went away while playing
    };
    Q_ENUM(Failure)

    explicit RecordingDevice(QObject* parent = nullptr);
    ~RecordingDevice() override;

    // Opens the device on a WAVE file: reads its format and any samples it
    // holds. Needs no sound server. On failure returns false, the device is
    // closed and errorText() says why.
    bool open(const QString& fileName);
    // Ends any command (without a notice) and drops the take.
    void close();
    bool isOpen() const { return mode_ != Mode::Closed; }
    // Opens the device on samples kept elsewhere (a take brought back after
    // a crash), as open() would on a file holding them.
    bool openSamples(const PcmFormat& format, const QByteArray& samples);

    // A journal (not owned) that gets a copy of everything recorded from
    // now on, so that a crash does not lose the take; nullptr for none.
    void setJournal(TakeJournal* journal) { journal_ = journal; }

    void record();
    void stop();
    void seekToEnd();
    void rewind();
    void play();

    // Writes the take as a PCM WAVE file in the recording format. A failed
    // save returns false and leaves the take as it was.
    bool save(const QString& fileName);

    qint64 length() const;
    qint64 position() const;
    // The device holds one track: the whole take.
    qint64 trackLength(int track = 1) const;

    // The text of the last failure (open, save, record or play).
    QString errorText() const { return errorText_; }
    // The kind of the last record or play failure.
    Failure failure() const { return failure_; }

    // The recording format, read from the opened file.
    PcmFormat format() const { return format_; }
    // The take's samples as they stand (what has been captured so far while
    // recording).
    QByteArray samples() const;

    bool isRecording() const { return mode_ == Mode::Recording; }
    bool isPlaying() const { return mode_ == Mode::Playing; }

signals:
    void notify(RecordingDevice::Notify result);

private:
    enum class Mode { Closed, Stopped, Recording, Playing };

    void endCommand(Notify result);
    void endRecording(Notify result);
    void endPlayback(Notify result, qint64 positionBytes);
    void readCapture();
    qint64 playedBytes() const;
    void fail(Failure failure, const QString& text);
    void postNotify(Notify result);

    Mode mode_ = Mode::Closed;
    PcmFormat format_;
    QString errorText_;
    Failure failure_ = Failure::None;
    quint64 generation_ = 0; // counts the closes; see postNotify

    // The take. While recording, take_ ends at the recording position and
    // tail_ holds what followed that position; they are joined at the end.
    QByteArray take_;
    QByteArray tail_;
    qint64 positionBytes_ = 0;

    PulseStream* capture_;
    QByteArray partialFrame_;

    TakeJournal* journal_ = nullptr;

    PulseStream* playback_;
    qint64 playStartBytes_ = 0;
};
