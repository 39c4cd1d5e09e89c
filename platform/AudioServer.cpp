#include "AudioServer.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDeadlineTimer>
#include <QList>
#include <QMediaDevices>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <memory>

namespace {

struct ServerInfoQuery {
    QByteArray defaultSource;
    bool done = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<ServerInfoQuery*>(userdata);
    if (info && info->default_source_name)
        query->defaultSource = info->default_source_name;
    query->done = true;
}

// One turn of the main loop that waits no longer than the deadline allows.
bool iterate(pa_mainloop* loop, const QDeadlineTimer& deadline) {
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
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

} // namespace

namespace AudioServer {

QByteArray defaultSourceName(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    std::unique_ptr<pa_mainloop, LoopDeleter> loop(pa_mainloop_new());
    if (!loop)
        return {};
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Parlora"));
    if (!context)
        return {};
    // No autospawn: a missing server is reported, not started behind the
    // user's back.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};
    ServerInfoQuery query;
    pa_operation* operation = nullptr;
    while (!query.done) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        if (state == PA_CONTEXT_READY && !operation) {
            operation = pa_context_get_server_info(context.get(), onServerInfo, &query);
            if (!operation)
                break;
        }
        if (!iterate(loop.get(), deadline))
            break;
    }
    if (operation) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return query.defaultSource;
}

QAudioDevice defaultInput() {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty())
        return {};
    const QByteArray wanted = defaultSourceName();
    for (const QAudioDevice& device : inputs) {
        if (!wanted.isEmpty() && device.id() == wanted)
            return device;
    }
    return QMediaDevices::defaultAudioInput();
}

QAudioDevice defaultOutput() { return QMediaDevices::defaultAudioOutput(); }

void deleteStreams(QObject* owner) {
    // Guarded pointers: deleting one stream may let a deferred delete of
    // another one run.
    QList<QPointer<QObject>> streams;
    for (QObject* child : owner->children())
        if (qobject_cast<QAudioSource*>(child) || qobject_cast<QAudioSink*>(child))
            streams.append(child);
    for (const QPointer<QObject>& stream : streams)
        delete stream.data();
}

} // namespace AudioServer
