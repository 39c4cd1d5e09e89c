/*
 * Reduces one reading of the sound server to lists of source and sink names and picks the input
 * and output devices from them. Each function that picks a device calls query() anew, so it sees
 * the server as it is now. setPreferredInput(), preferredInput() and defaultInput() share one
 * static preferred name.
 */
#include "AudioServer.h"

#include "PulseServer.h"

#include <algorithm>

namespace {

// A device's name for the user: its description, else its server name.
QString descriptionOf(const SoundServer::Device& device) {
    return device.description.isEmpty() ? QString::fromUtf8(device.name) : device.description;
}

// The wanted device if the server has it, else the first one it has.
AudioServer::Device pick(const QByteArray& wanted, const QList<QByteArray>& candidates,
                         const QHash<QByteArray, QString>& descriptions) {
    // With an empty candidate list, value(0) is an empty name, so the result is a null Device.
    const QByteArray name = candidates.contains(wanted) ? wanted : candidates.value(0);
    return {name, descriptions.value(name)};
}

} // namespace

namespace AudioServer {

Devices query(int timeoutMs) {
    const std::optional<SoundServer::Image> image = PulseServer::readImage(timeoutMs);
    if (!image)
        return {};
    Devices devices;
    devices.answered = true;
    devices.defaultSource = image->defaultSource;
    devices.defaultSink = image->defaultSink;
    for (const SoundServer::Device& source : image->sources) {
        devices.sources.append(source.name);
        if (source.monitor)
            devices.monitors.append(source.name);
        devices.descriptions.insert(source.name, descriptionOf(source));
    }
    for (const SoundServer::Device& sink : image->sinks) {
        devices.sinks.append(sink.name);
        devices.descriptions.insert(sink.name, descriptionOf(sink));
    }
    return devices;
}

bool hasMicrophone(const Devices& devices) {
    // Without an answer the source list is empty, so the result is false.
    return std::any_of(devices.sources.begin(), devices.sources.end(),
                       [&](const QByteArray& name) { return !devices.monitors.contains(name); });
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
    // Monitors are dropped before picking, so a monitor that is the server's default falls through
    // to the first real microphone.
    microphones.removeIf([&](const QByteArray& name) { return server.monitors.contains(name); });
    const QByteArray& preferred = preferredSource();
    // The preferred source wins only while it is still a non-monitor source; an empty preference
    // is never in the list, so the server's default is tried next.
    return pick(microphones.contains(preferred) ? preferred : server.defaultSource, microphones, server.descriptions);
}

Device defaultOutput() {
    const Devices server = query();
    return pick(server.defaultSink, server.sinks, server.descriptions);
}

} // namespace AudioServer
