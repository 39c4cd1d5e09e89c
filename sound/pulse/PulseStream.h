#pragma once
// One capture or playback stream on the sound server, through libpulse.
//
// Every stream makes its own connection to the server when it starts. A
// server that was not running when the program started, or that has been
// restarted since, is therefore found by the next stream: Qt 6.4's audio
// classes connect once per process and stay silent after either.
//
// The server's thread delivers the data; the signals arrive on the thread
// that owns the stream, through its event loop, and never after stop().

#include "sound/AudioWave.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

class PulseStream : public QObject {
    Q_OBJECT
public:
    explicit PulseStream(QObject* parent = nullptr);
    ~PulseStream() override;

    // Starts capturing from the named source. The server hands the data
    // over in pieces of about fragmentBytes. False when there is no server,
    // no such source, or the format is refused (errorText() says which).
    bool startCapture(const QByteArray& source, const PcmFormat& format, int fragmentBytes);

    // Starts playing the samples on the named sink, under the same rules.
    bool startPlayback(const QByteArray& sink, const PcmFormat& format, const QByteArray& samples);

    // Ends the stream at once. What a capture had received stays readable.
    void stop();
    bool isActive() const { return context_ != nullptr; }

    // Capture: the samples received and not read yet.
    QByteArray readAll();

    // Playback: how many bytes of the samples have been heard, by the
    // server's clock.
    qint64 playedBytes() const;

    QString errorText() const { return errorText_; }

signals:
    // Capture: new samples to read.
    void readyRead();
    // Playback: the last sample has been played.
    void finished();
    // The server, the source or the sink went away; the stream has stopped.
    void failed();

private:
    enum class Direction { Capture, Playback };

    bool start(Direction direction, const QByteArray& device, const PcmFormat& format, int fragmentBytes);
    bool connectContext();
    bool connectStream(const QByteArray& device, int fragmentBytes);
    bool waitFor(const std::function<bool()>& done);
    void release();

    // Called on the server's thread, with its lock held.
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onReadable(pa_stream* stream, size_t bytes, void* self);
    static void onWritable(pa_stream* stream, size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    void takeCaptured();
    void writeSamples(size_t bytes);
    void postEnd(void (PulseStream::*signal)());

    Direction direction_ = Direction::Capture;
    PcmFormat format_;
    QString errorText_;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;    // the stream runs; a later failure is a loss
    bool stopping_ = false; // our own stop: no signal
    quint64 run_ = 0;       // counts the starts; see postEnd

    QByteArray captured_; // capture: received, not read yet
    QByteArray samples_;  // playback: the whole sound
    qint64 written_ = 0;  // playback: bytes handed to the server
    std::atomic<bool> readyReadPosted_{false};
};
