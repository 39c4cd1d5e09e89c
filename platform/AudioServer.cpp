/*
 * Asks the sound server for its default source and sink and the names of all its sources and
 * sinks, using a private PulseAudio main loop run synchronously under a deadline. It then uses
 * those names to choose among the capture and playback devices Qt lists. query connects, waits for
 * the context to become ready and starts three introspection operations. Their callbacks fill a
 * shared Query and count down its pending field, and the loop spins until all have answered or the
 * deadline or a context failure stops it.
 */
#include "AudioServer.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <memory>
#include <vector>

namespace {

struct Query {
    AudioServer::Devices devices;
    // Each started operation adds one and each callback subtracts one when it is done, so zero
    // means every answer is in.
    int pending = 0; // operations still to answer
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    if (info && info->default_source_name)
        query->devices.defaultSource = info->default_source_name;
    if (info && info->default_sink_name)
        query->devices.defaultSink = info->default_sink_name;
    --query->pending;
}

// List callbacks come once per entry and once more with eol set.
void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    if (eol)
        --query->pending;
    else if (info && info->name)
        query->devices.sources.append(info->name);
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    if (eol)
        --query->pending;
    else if (info && info->name)
        query->devices.sinks.append(info->name);
}

// One turn of the main loop that waits no longer than the deadline allows.
bool iterate(pa_mainloop* loop, const QDeadlineTimer& deadline) {
    // The loop's timeout is in microseconds, so the remaining milliseconds are multiplied by 1000.
    // Once the deadline has passed, no turn is taken and the caller treats that as failure.
    const qint64 remainingMs = deadline.remainingTime();
    if (remainingMs <= 0)
        return false;
    if (pa_mainloop_prepare(loop, static_cast<int>(remainingMs * 1000)) < 0)
        return false;
    if (pa_mainloop_poll(loop) < 0)
        return false;
    return pa_mainloop_dispatch(loop) >= 0;
}

struct LoopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    // Disconnects before dropping the reference. In query the context is declared after the loop,
    // so it is destroyed first, while the loop still exists.
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

bool startQueries(pa_context* context, Query& query, std::vector<pa_operation*>& operations) {
    pa_operation* started[] = {
        pa_context_get_server_info(context, onServerInfo, &query),
        pa_context_get_source_info_list(context, onSourceInfo, &query),
        pa_context_get_sink_info_list(context, onSinkInfo, &query),
    };
    // Operations pushed before a null one stay in the vector, so the caller still cancels and
    // releases them.
    for (pa_operation* operation : started) {
        if (!operation)
            return false;
        operations.push_back(operation);
        ++query.pending;
    }
    return true;
}

// Qt's device with the wanted id if the server has it, else Qt's default
// if the server has that, else the first of Qt's devices the server has.
QAudioDevice pick(const QList<QAudioDevice>& qtDevices, const QAudioDevice& qtDefault, const QByteArray& wanted,
                  const QList<QByteArray>& serverHas) {
    // Example: with wanted "mic", Qt listing "a" and "mic", and the server listing only "a", this
    // loop finds nothing. Qt's default is then taken if the server has it, else "a".
    for (const QAudioDevice& device : qtDevices)
        if (!wanted.isEmpty() && device.id() == wanted && serverHas.contains(device.id()))
            return device;
    if (!qtDefault.isNull() && serverHas.contains(qtDefault.id()))
        return qtDefault;
    for (const QAudioDevice& device : qtDevices)
        if (serverHas.contains(device.id()))
            return device;
    return {};
}

} // namespace

namespace AudioServer {

Devices query(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    std::unique_ptr<pa_mainloop, LoopDeleter> loop(pa_mainloop_new());
    if (!loop)
        return {};
    std::unique_ptr<pa_context, ContextDeleter> context(pa_context_new(pa_mainloop_get_api(loop.get()), "Parlora"));
    if (!context)
        return {};
    // No autospawn: a missing server is reported, not started behind the
    // user's back.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};
    Query query;
    std::vector<pa_operation*> operations;
    bool started = false;
    bool failed = false;
    // Before the context is ready, each turn only advances the connection; once the queries have
    // started, the loop runs until pending reaches zero.
    while (!started || query.pending > 0) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state)) {
            failed = true;
            break;
        }
        if (state == PA_CONTEXT_READY && !started) {
            started = true;
            if (!startQueries(context.get(), query, operations)) {
                failed = true;
                break;
            }
            // Goes back to the condition, which holds now that pending counts three operations,
            // and so waits on the loop for their answers.
            continue;
        }
        if (!iterate(loop.get(), deadline)) {
            failed = true;
            break;
        }
    }
    // Operations still running are cancelled so their callbacks never fire against query, a local
    // about to go away; each operation is then unreferenced.
    for (pa_operation* operation : operations) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    query.devices.answered = started && !failed;
    // A failed or timed-out query gives an empty Devices, so partial lists never reach the caller.
    return query.devices.answered ? query.devices : Devices{};
}

QByteArray defaultSourceName(int timeoutMs) { return query(timeoutMs).defaultSource; }

QAudioDevice defaultInput() {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty())
        return {};
    // Without a server the source list is empty, so pick finds no match and returns a null device.
    const Devices server = query();
    return pick(inputs, QMediaDevices::defaultAudioInput(), server.defaultSource, server.sources);
}

QAudioDevice defaultOutput() {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty())
        return {};
    const Devices server = query();
    return pick(outputs, QMediaDevices::defaultAudioOutput(), server.defaultSink, server.sinks);
}

void deleteStreams(QObject* owner) {
    // Guarded pointers: deleting one stream may let a deferred delete of
    // another one run.
    QList<QPointer<QObject>> streams;
    // Streams are collected first and deleted afterwards because deleting a child changes the
    // owner's child list. A guarded pointer whose stream has already gone reads null, and deleting
    // null does nothing.
    for (QObject* child : owner->children())
        if (qobject_cast<QAudioSource*>(child) || qobject_cast<QAudioSink*>(child))
            streams.append(child);
    for (const QPointer<QObject>& stream : streams)
        delete stream.data();
}

} // namespace AudioServer
