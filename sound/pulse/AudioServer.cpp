#include "AudioServer.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <memory>
#include <vector>

namespace {

struct Query {
    AudioServer::Devices devices;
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
    else if (info && info->name) {
        query->devices.sources.append(info->name);
        if (info->monitor_of_sink != PA_INVALID_INDEX)
            query->devices.monitors.append(info->name);
        query->devices.descriptions.insert(info->name, QString::fromUtf8(info->description ? info->description : info->name));
    }
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    if (eol)
        --query->pending;
    else if (info && info->name) {
        query->devices.sinks.append(info->name);
        query->devices.descriptions.insert(info->name, QString::fromUtf8(info->description ? info->description : info->name));
    }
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

bool startQueries(pa_context* context, Query& query, std::vector<pa_operation*>& operations) {
    pa_operation* started[] = {
        pa_context_get_server_info(context, onServerInfo, &query),
        pa_context_get_source_info_list(context, onSourceInfo, &query),
        pa_context_get_sink_info_list(context, onSinkInfo, &query),
    };
    for (pa_operation* operation : started) {
        if (!operation)
            return false;
        operations.push_back(operation);
        ++query.pending;
    }
    return true;
}

// The wanted device if the server has it, else the first one it has.
AudioServer::Device pick(const QByteArray& wanted, const QList<QByteArray>& candidates,
                         const QHash<QByteArray, QString>& descriptions) {
    const QByteArray name = candidates.contains(wanted) ? wanted : candidates.value(0);
    return {name, descriptions.value(name)};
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
            continue;
        }
        if (!iterate(loop.get(), deadline)) {
            failed = true;
            break;
        }
    }
    for (pa_operation* operation : operations) {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    query.devices.answered = started && !failed;
    return query.devices.answered ? query.devices : Devices{};
}

QByteArray defaultSourceName(int timeoutMs) { return query(timeoutMs).defaultSource; }

namespace {
QByteArray& preferredSource() {
    static QByteArray name;
    return name;
}
} // namespace

void setPreferredInput(const QByteArray& sourceName) { preferredSource() = sourceName; }
QByteArray preferredInput() { return preferredSource(); }

Device defaultInput() {
    const Devices server = query();
    QList<QByteArray> microphones = server.sources;
    microphones.removeIf([&](const QByteArray& name) { return server.monitors.contains(name); });
    const QByteArray& preferred = preferredSource();
    return pick(microphones.contains(preferred) ? preferred : server.defaultSource, microphones, server.descriptions);
}

Device defaultOutput() {
    const Devices server = query();
    return pick(server.defaultSink, server.sinks, server.descriptions);
}

} // namespace AudioServer
