/*
 * Reads the server's image, sends single changes and listens for change reports through libpulse.
 * readImage() and each Writer method open a short PulseContext::Session, pass a counter on their
 * own stack as callback userdata, and wait until the callbacks bring it to zero. Events instead
 * keeps a threaded main loop running for its whole life; its callbacks run on the loop's thread
 * and reach the owner only through queued calls, with Listener as the state both threads see.
 */
#include "PulseServer.h"

#include "PulseContext.h"

#include <QMetaObject>
#include <QPointer>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <functional>
#include <vector>

using SoundServer::DeviceKind;

namespace {

// Filled by the four info callbacks; pending counts the requests whose answer has not ended yet.
struct ImageQuery {
    SoundServer::Image image;
    int pending = 0;
};

// An empty array when there is no property list or the key is not in it.
QByteArray property(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QByteArray(value) : QByteArray();
}

QList<uint32_t> volumesOf(const pa_cvolume& volume) {
    QList<uint32_t> volumes;
    for (uint8_t c = 0; c < volume.channels; ++c)
        volumes.append(volume.values[c]);
    return volumes;
}

// Sink and source records have the same fields under different types.
template <typename Info, typename PortInfo>
SoundServer::Device deviceOf(DeviceKind kind, const Info& info, PortInfo** ports, uint32_t portCount,
                             const PortInfo* active) {
    SoundServer::Device device;
    device.kind = kind;
    device.index = info.index;
    device.name = info.name ? info.name : "";
    device.description = QString::fromUtf8(info.description ? info.description : "");
    device.card = info.card;
    device.formFactor = property(info.proplist, "device.form_factor");
    device.volumes = volumesOf(info.volume);
    device.mute = info.mute != 0;
    // Stops at portCount or at the first null port pointer; the port type number is cast over as
    // it stands, and a port counts as available unless the server says it is not.
    for (uint32_t p = 0; p < portCount && ports && ports[p]; ++p)
        device.ports.append({ports[p]->name, QString::fromUtf8(ports[p]->description ? ports[p]->description : ""),
                             static_cast<SoundServer::PortType>(ports[p]->type),
                             ports[p]->available != PA_PORT_AVAILABLE_NO});
    if (active && active->name)
        device.activePort = active->name;
    return device;
}

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<ImageQuery*>(userdata);
    if (info) {
        query->image.serverName = QString::fromUtf8(info->server_name ? info->server_name : "");
        query->image.serverVersion = QString::fromUtf8(info->server_version ? info->server_version : "");
        query->image.defaultSink = info->default_sink_name ? info->default_sink_name : "";
        query->image.defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    // The server info answer comes once, so it ends its request here, with or without info.
    --query->pending;
}

void onCardInfo(pa_context*, const pa_card_info* info, int eol, void* userdata) {
    auto* query = static_cast<ImageQuery*>(userdata);
    // A list ends with a call whose eol is nonzero, which also happens when the list fails; only
    // that call counts the request as done.
    if (eol) {
        --query->pending;
        return;
    }
    if (info)
        query->image.cards.append({info->index, info->name ? info->name : "",
                                   QString::fromUtf8(property(info->proplist, "device.description"))});
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<ImageQuery*>(userdata);
    if (eol) {
        --query->pending;
        return;
    }
    if (info)
        query->image.sinks.append(deviceOf(DeviceKind::Sink, *info, info->ports, info->n_ports, info->active_port));
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<ImageQuery*>(userdata);
    if (eol) {
        --query->pending;
        return;
    }
    if (!info)
        return;
    SoundServer::Device device = deviceOf(DeviceKind::Source, *info, info->ports, info->n_ports, info->active_port);
    // A source that echoes a sink names that sink's index; a real input has the invalid index.
    device.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    query->image.sources.append(device);
}

struct Request {
    // One request awaited: onSuccess brings pending from 1 to 0.
    int pending = 1;
    bool success = false;
};

void onSuccess(pa_context*, int success, void* userdata) {
    auto* request = static_cast<Request*>(userdata);
    request->success = success != 0;
    request->pending = 0;
}

// Sends one request and waits for its answer.
bool request(int timeoutMs, const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& send) {
    PulseContext::Session session(timeoutMs);
    if (!session.ready())
        return false;
    Request answer;
    // A request that could not be sent gives a null operation, and wait() then returns false at
    // once.
    return session.wait({send(session.context(), onSuccess, &answer)}, answer.pending) && answer.success;
}

} // namespace

namespace PulseServer {

std::optional<SoundServer::Image> readImage(int timeoutMs) {
    PulseContext::Session session(timeoutMs);
    if (!session.ready())
        return std::nullopt;
    ImageQuery query;
    pa_context* context = session.context();
    const std::vector<pa_operation*> operations = {
        pa_context_get_server_info(context, onServerInfo, &query),
        pa_context_get_card_info_list(context, onCardInfo, &query),
        pa_context_get_sink_info_list(context, onSinkInfo, &query),
        pa_context_get_source_info_list(context, onSourceInfo, &query),
    };
    // Setting it after sending is fine because answers are dispatched only inside wait(); four
    // requests give pending 4, and each ending callback lowers it by one.
    query.pending = static_cast<int>(operations.size());
    if (!session.wait(operations, query.pending))
        return std::nullopt;
    return query.image;
}

bool Writer::setVolumes(DeviceKind kind, const QByteArray& device, const QList<uint32_t>& volumes) {
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    // Channels are capped at PA_CHANNELS_MAX: two volumes give a two-channel value, and entries
    // beyond the cap are ignored.
    volume.channels = static_cast<uint8_t>(std::min<qsizetype>(volumes.size(), PA_CHANNELS_MAX));
    for (uint8_t c = 0; c < volume.channels; ++c)
        volume.values[c] = volumes[c];
    // The lambda captures by reference; request() returns only after its wait, so volume and
    // device outlive every use.
    return request(timeoutMs_, [&](pa_context* context, pa_context_success_cb_t done, void* answer) {
        return kind == DeviceKind::Sink
                   ? pa_context_set_sink_volume_by_name(context, device.constData(), &volume, done, answer)
                   : pa_context_set_source_volume_by_name(context, device.constData(), &volume, done, answer);
    });
}

bool Writer::setMute(DeviceKind kind, const QByteArray& device, bool mute) {
    return request(timeoutMs_, [&](pa_context* context, pa_context_success_cb_t done, void* answer) {
        return kind == DeviceKind::Sink
                   ? pa_context_set_sink_mute_by_name(context, device.constData(), mute, done, answer)
                   : pa_context_set_source_mute_by_name(context, device.constData(), mute, done, answer);
    });
}

bool Writer::setPort(DeviceKind kind, const QByteArray& device, const QByteArray& port) {
    return request(timeoutMs_, [&](pa_context* context, pa_context_success_cb_t done, void* answer) {
        return kind == DeviceKind::Sink
                   ? pa_context_set_sink_port_by_name(context, device.constData(), port.constData(), done, answer)
                   : pa_context_set_source_port_by_name(context, device.constData(), port.constData(), done, answer);
    });
}

bool Writer::setDefaultSource(const QByteArray& source) {
    return request(timeoutMs_, [&](pa_context* context, pa_context_success_cb_t done, void* answer) {
        return pa_context_set_default_source(context, source.constData(), done, answer);
    });
}

// --- Change reports ----------------------------------------------------------------

struct Events::Listener {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // A guarded pointer that becomes null once Events is gone, which the queued reports check.
    QPointer<Events> owner;
    // Written on the loop's thread with its lock held; listening() reads it under the same lock.
    bool listening = false;
};

namespace {

void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* userdata) {
    auto* listener = static_cast<Events::Listener*>(userdata);
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // New and removed devices are not control-only; only a CHANGE event is.
    const bool controlOnly = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE;
    QPointer<Events> owner = listener->owner;
    // Called on the server's thread: the report is posted to the owner's.
    QMetaObject::invokeMethod(
        owner.data(),
        [owner, facility, index, controlOnly] {
            // Events may be destroyed between posting and running; the report is then dropped.
            if (!owner)
                return;
            if (facility == PA_SUBSCRIPTION_EVENT_SINK)
                emit owner->deviceChanged(DeviceKind::Sink, index, controlOnly);
            else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
                emit owner->deviceChanged(DeviceKind::Source, index, controlOnly);
            else if (facility == PA_SUBSCRIPTION_EVENT_CARD)
                emit owner->cardChanged(index);
        },
        Qt::QueuedConnection);
}

void onContextState(pa_context* context, void* userdata) {
    auto* listener = static_cast<Events::Listener*>(userdata);
    // Earlier connecting states are ignored, since subscribing needs a ready context.
    if (pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    listener->listening = true;
    pa_context_set_subscribe_callback(context, onEvent, listener);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_CARD);
    // The subscribe result is not awaited, so the operation is let go of at once.
    if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr))
        pa_operation_unref(operation);
}

} // namespace

Events::Events(QObject* parent) : QObject(parent), listener_(std::make_unique<Listener>()) {
    listener_->owner = this;
    listener_->loop = pa_threaded_mainloop_new();
    if (!listener_->loop)
        return;
    // The connection completes on the server's thread: nothing here waits.
    listener_->context = PulseContext::open(pa_threaded_mainloop_get_api(listener_->loop), "Parlora mixer",
                                            onContextState, listener_.get());
    if (!listener_->context)
        return;
    // The loop thread starts only after the context has begun connecting, so no callback runs
    // while the constructor still sets up.
    pa_threaded_mainloop_start(listener_->loop);
}

Events::~Events() {
    // The loop thread is stopped before closing, so no callback touches the context or listener
    // while they are torn down.
    if (listener_->loop)
        pa_threaded_mainloop_stop(listener_->loop);
    PulseContext::close(listener_->context);
    if (listener_->loop)
        pa_threaded_mainloop_free(listener_->loop);
}

bool Events::listening() const {
    if (!listener_->loop)
        return false;
    // listening is set on the loop's thread, so it is read under the loop's lock.
    pa_threaded_mainloop_lock(listener_->loop);
    const bool result = listener_->listening;
    pa_threaded_mainloop_unlock(listener_->loop);
    return result;
}

} // namespace PulseServer
