/*
 * Runs one capture or playback stream on the sound server, driven from the owner's thread but fed
 * by libpulse callbacks on a threaded main loop. start() sets up the loop, context and stream
 * under the loop's lock and blocks in waitFor() until each is ready, failed or timed out;
 * release() tears all three down again. Loop-thread callbacks move captured bytes into captured_,
 * feed samples_ to the server and post endings back as queued calls; run_, raised at each start,
 * lets those calls recognise an earlier run. Fields shared with the loop thread are touched under
 * LoopLock.
 */
#include "PulseStream.h"

#include "PulseContext.h"

#include <QMetaObject>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <utility>

namespace {

// How long the server may take to accept a connection or a stream.
constexpr pa_usec_t kAnswerTimeout = 3 * PA_USEC_PER_SEC;
// What playback keeps queued at the server ahead of what is heard.
constexpr int kPlaybackQueueMs = 100;

// Holds the loop's lock for a scope; a null loop is allowed, and then nothing is locked.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        if (loop_)
            pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() {
        if (loop_)
            pa_threaded_mainloop_unlock(loop_);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

pa_sample_format_t sampleFormat(const PcmFormat& format) {
    // Only 8-bit unsigned and 16-bit little-endian signed samples are mapped; start() refuses any
    // other width.
    switch (format.bitsPerSample) {
    case 8: return PA_SAMPLE_U8;
    case 16: return PA_SAMPLE_S16LE;
    default: return PA_SAMPLE_INVALID;
    }
}

QString serverError(pa_context* context) {
    // Without a context there is no error number, so a refused connection is reported.
    return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED));
}

} // namespace

PulseStream::PulseStream(QObject* parent) : QObject(parent) {}

PulseStream::~PulseStream() { stop(); }

bool PulseStream::startCapture(const QByteArray& source, const PcmFormat& format, int fragmentBytes) {
    stop();
    // stop() may have just saved the last delivered bytes of the previous run; a new capture
    // starts empty.
    captured_.clear();
    return start(Direction::Capture, source, format, fragmentBytes);
}

bool PulseStream::startPlayback(const QByteArray& sink, const PcmFormat& format, const QByteArray& samples) {
    stop();
    if (samples.isEmpty()) {
        errorText_ = QStringLiteral("There is nothing to play.");
        return false;
    }
    samples_ = samples;
    written_ = 0;
    return start(Direction::Playback, sink, format, 0);
}

bool PulseStream::start(Direction direction, const QByteArray& device, const PcmFormat& format, int fragmentBytes) {
    direction_ = direction;
    format_ = format;
    errorText_.clear();
    ready_ = false;
    stopping_ = false;
    // Every start gets a new run number, so ends and readyRead notices queued for an earlier run
    // are dropped.
    ++run_;
    if (!format.isValid() || sampleFormat(format) == PA_SAMPLE_INVALID) {
        errorText_ = QStringLiteral("The sound server takes no samples of %1 bits.").arg(format.bitsPerSample);
        return false;
    }
    loop_ = pa_threaded_mainloop_new();
    // The loop thread must run before connecting, because waitFor() sleeps until that thread's
    // callbacks signal it.
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
        errorText_ = QStringLiteral("The sound server's connection cannot be set up.");
        release();
        return false;
    }
    bool started = false;
    {
        // Connecting happens under the loop's lock; pa_threaded_mainloop_wait in waitFor()
        // releases it while sleeping so the loop thread can progress.
        LoopLock lock(loop_);
        started = connectContext() && connectStream(device, fragmentBytes);
        // ready_ is set under the same lock, so the state callbacks report failures only of a
        // stream that was fully set up.
        ready_ = started;
    }
    if (!started)
        release();
    return started;
}

bool PulseStream::connectContext() {
    context_ = PulseContext::open(pa_threaded_mainloop_get_api(loop_), "Parlora", &PulseStream::onContextState, this);
    if (!context_) {
        errorText_ = QStringLiteral("The sound server cannot be reached: %1.").arg(serverError(nullptr));
        return false;
    }
    // A timeout and a failed connection both end the wait; checking READY afterwards tells success
    // from either.
    if (!waitFor([this] {
            return pa_context_get_state(context_) == PA_CONTEXT_READY ||
                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
        }) ||
        pa_context_get_state(context_) != PA_CONTEXT_READY) {
        errorText_ = QStringLiteral("The sound server cannot be reached: %1.").arg(serverError(context_));
        return false;
    }
    return true;
}

bool PulseStream::connectStream(const QByteArray& device, int fragmentBytes) {
    const pa_sample_spec spec{sampleFormat(format_), format_.sampleRate, static_cast<uint8_t>(format_.channels)};
    stream_ = pa_stream_new(context_, direction_ == Direction::Capture ? "Recording" : "Playback", &spec, nullptr);
    if (!stream_) {
        errorText_ = QStringLiteral("The sound server refuses the stream: %1.").arg(serverError(context_));
        return false;
    }
    pa_stream_set_state_callback(stream_, &PulseStream::onStreamState, this);
    pa_buffer_attr attributes;
    // -1 lets the server choose each size; only the one that matters for the direction is set
    // below.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    // An empty name asks the server for its default device.
    const char* name = device.isEmpty() ? nullptr : device.constData();
    int result = 0;
    if (direction_ == Direction::Capture) {
        // For capture, fragsize is how many bytes the server delivers at a time.
        attributes.fragsize = static_cast<uint32_t>(fragmentBytes);
        pa_stream_set_read_callback(stream_, &PulseStream::onReadable, this);
        result = pa_stream_connect_record(stream_, name, &attributes, PA_STREAM_ADJUST_LATENCY);
    } else {
        // For playback, tlength keeps about kPlaybackQueueMs of samples queued at the server.
        attributes.tlength = static_cast<uint32_t>(format_.msToBytes(kPlaybackQueueMs));
        pa_stream_set_write_callback(stream_, &PulseStream::onWritable, this);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                          PA_STREAM_ADJUST_LATENCY);
        result = pa_stream_connect_playback(stream_, name, &attributes, flags, nullptr, nullptr);
    }
    if (result < 0 || !waitFor([this] {
            return pa_stream_get_state(stream_) == PA_STREAM_READY || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
        }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
        errorText_ = QStringLiteral("The sound server refuses the stream: %1.").arg(serverError(context_));
        return false;
    }
    return true;
}

bool PulseStream::waitFor(const std::function<bool()>& done) {
    bool timedOut = false;
    // Wake lives on this stack frame; the timer is freed before returning so its callback never
    // reaches it afterwards.
    struct Wake {
        PulseStream* self;
        bool* timedOut;
    } wake{this, &timedOut};
    // A timer on the context's real-time clock fires kAnswerTimeout, three seconds, from now and
    // wakes the waiter.
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + kAnswerTimeout,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
            auto* w = static_cast<Wake*>(userdata);
            *w->timedOut = true;
            pa_threaded_mainloop_signal(w->self->loop_, 0);
        },
        &wake);
    // Each wake comes from a state callback or the timer; the condition is checked again after
    // every one.
    while (!done() && !timedOut)
        pa_threaded_mainloop_wait(loop_);
    if (timer)
        pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    // done() is asked once more, so a wait that timed out just as the state settled still counts.
    return done();
}

void PulseStream::stop() {
    if (!loop_)
        return;
    {
        LoopLock lock(loop_);
        // stopping_ keeps the state callbacks from posting failed for the teardown that follows.
        stopping_ = true;
        // What the server has delivered stays readable.
        if (direction_ == Direction::Capture && ready_)
            takeCaptured();
    }
    release();
}

void PulseStream::release() {
    if (loop_) {
        {
            LoopLock lock(loop_);
            stopping_ = true;
            // Callbacks are cleared before disconnecting so no read, write or state callback runs
            // on a half-released stream.
            if (stream_) {
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_set_write_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            }
            PulseContext::close(context_);
            context_ = nullptr;
        }
        // The loop thread is stopped only after the lock has been released.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    ready_ = false;
    samples_.clear();
    written_ = 0;
    readyReadPosted_ = false;
}

QByteArray PulseStream::readAll() {
    LoopLock lock(loop_);
    // Hands over what has been captured so far and leaves captured_ empty; the lock keeps the loop
    // thread's takeCaptured() from appending meanwhile.
    return std::exchange(captured_, QByteArray());
}

qint64 PulseStream::playedBytes() const {
    if (!loop_ || direction_ != Direction::Playback)
        return 0;
    LoopLock lock(loop_);
    pa_usec_t heard = 0;
    if (!stream_ || !ready_ || pa_stream_get_time(stream_, &heard) < 0)
        return 0;
    // The stream time is in microseconds; heard / 1000 gives milliseconds, turned into bytes and
    // capped at the sample count.
    const qint64 bytes = qMin(format_.msToBytes(static_cast<qint64>(heard / 1000)), qint64(samples_.size()));
    // Rounded down to whole frames: with 4 bytes per frame, 19202 bytes become 19200.
    return bytes - bytes % format_.bytesPerFrame();
}

// --- On the server's thread ----------------------------------------------------

void PulseStream::onContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    // Every state change wakes waitFor(), whatever the new state.
    pa_threaded_mainloop_signal(self->loop_, 0);
    // A failure is posted only for a running stream that is not being stopped.
    if (self->ready_ && !self->stopping_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        self->postEnd(&PulseStream::failed);
}

void PulseStream::onStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    pa_threaded_mainloop_signal(self->loop_, 0);
    if (self->ready_ && !self->stopping_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        self->postEnd(&PulseStream::failed);
}

void PulseStream::onReadable(pa_stream*, size_t, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    self->takeCaptured();
    // Only one readyRead notice is queued at a time; data arriving before it runs is taken into
    // captured_ and reported by that same notice.
    if (!self->readyReadPosted_.exchange(true)) {
        const quint64 run = self->run_;
        QMetaObject::invokeMethod(
            self,
            [self, run] {
                // Cleared first so data that arrives from here on posts a new notice.
                self->readyReadPosted_ = false;
                // A notice for an earlier run, or one arriving after stop(), is dropped.
                if (run == self->run_ && self->isActive())
                    emit self->readyRead();
            },
            Qt::QueuedConnection);
    }
}

void PulseStream::onWritable(pa_stream*, size_t bytes, void* userdata) {
    static_cast<PulseStream*>(userdata)->writeSamples(bytes);
}

void PulseStream::onDrained(pa_stream*, int success, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    // Drained and not stopping: the last sample has been played.
    if (success && !self->stopping_)
        self->postEnd(&PulseStream::finished);
}

void PulseStream::takeCaptured() {
    while (stream_ && pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // A zero size means nothing more to read, so the loop ends.
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0)
            break;
        if (data)
            captured_.append(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
        else // a hole: the server dropped what is missing
            captured_.append(QByteArray(static_cast<qsizetype>(bytes), '\0'));
        // Each peeked fragment, data or hole, is dropped before the next peek.
        pa_stream_drop(stream_);
    }
}

void PulseStream::writeSamples(size_t bytes) {
    // The bytes of samples_ not yet handed to the server.
    const qint64 left = samples_.size() - written_;
    if (left <= 0 || bytes == 0)
        return;
    // Writes what the server asks for, up to what is left: with 10000 bytes left and 4096 asked,
    // 4096 are written and 5904 wait for later calls.
    const auto count = static_cast<size_t>(qMin<qint64>(left, static_cast<qint64>(bytes)));
    if (pa_stream_write(stream_, samples_.constData() + written_, count, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return;
    // written_ advances only after a successful write; a failed write leaves its bytes for the
    // next callback.
    written_ += static_cast<qint64>(count);
    if (written_ == samples_.size()) {
        // Done when the server has played the last sample.
        if (pa_operation* drain = pa_stream_drain(stream_, &PulseStream::onDrained, this))
            pa_operation_unref(drain);
    }
}

void PulseStream::postEnd(void (PulseStream::*signal)()) {
    // The stream ends on the owner's thread; a notice of an earlier run, or
    // one that comes after stop(), is dropped.
    const quint64 run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run, signal] {
            if (run != run_ || !isActive())
                return;
            // stop() runs before the signal, so a handler sees a released stream and may start a
            // new one.
            stop();
            emit(this->*signal)();
        },
        Qt::QueuedConnection);
}
