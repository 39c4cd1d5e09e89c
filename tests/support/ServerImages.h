#pragma once
// Sound server images for the mixer tests, and a writer that records what
// the mixer asked the server to do.

#include "mixer/server/ServerMixer.h"

#include <QStringList>

namespace serverimages {

using SoundServer::Device;
using SoundServer::DeviceKind;
using SoundServer::Port;
using SoundServer::PortType;

inline uint32_t percent(int p) { return SoundServer::kNormalVolume * static_cast<uint32_t>(p) / 100; }

inline Device sink(uint32_t index, const char* name, const char* description, uint32_t card, int channels = 2) {
    Device d;
    d.kind = DeviceKind::Sink;
    d.index = index;
    d.name = name;
    d.description = QString::fromUtf8(description);
    d.card = card;
    d.volumes = QList<uint32_t>(channels, percent(100));
    return d;
}

inline Device source(uint32_t index, const char* name, const char* description, uint32_t card, int channels = 2) {
    Device d = sink(index, name, description, card, channels);
    d.kind = DeviceKind::Source;
    return d;
}

inline Device monitorOf(const Device& s, uint32_t index) {
    Device d = source(index, (s.name + ".monitor").constData(), "Monitor", s.card, static_cast<int>(s.volumes.size()));
    d.monitor = true;
    return d;
}

// A laptop: one card with stereo speakers and a stereo capture device whose
// ports are the internal microphone, the headset microphone (nothing
// plugged in) and line-in; the internal microphone is active and the
// capture is muted at 30 %. Then a USB webcam microphone (mono, no ports,
// its own card), and a virtual source without a card.
inline SoundServer::Image laptop() {
    SoundServer::Image image;
    image.serverName = QStringLiteral("pulseaudio");
    image.serverVersion = QStringLiteral("16.1");
    image.cards = {{0, "alsa_card.pci-0000_00_1f.3", QStringLiteral("Built-in Audio")},
                   {5, "alsa_card.usb-Webcam", QStringLiteral("HD Webcam C270")}};
    Device speakers = sink(1, "alsa_output.pci.analog-stereo", "Built-in Audio Analog Stereo", 0);
    speakers.ports = {{"analog-output-speaker", QStringLiteral("Speakers"), PortType::Speaker, true}};
    speakers.activePort = "analog-output-speaker";
    image.sinks = {speakers};
    Device capture = source(2, "alsa_input.pci.analog-stereo", "Built-in Audio Analog Stereo", 0);
    capture.ports = {{"analog-input-internal-mic", QStringLiteral("Internal Microphone"), PortType::Mic, true},
                     {"analog-input-headset-mic", QStringLiteral("Headset Microphone"), PortType::Headset, false},
                     {"analog-input-linein", QStringLiteral("Line In"), PortType::Line, true}};
    capture.activePort = "analog-input-internal-mic";
    capture.volumes = {percent(30), percent(30)};
    capture.mute = true;
    Device webcam = source(7, "alsa_input.usb-Webcam.mono", "HD Webcam C270 Mono", 5, 1);
    webcam.formFactor = "webcam";
    webcam.mute = true;
    Device virtualMic = source(9, "virtual_mic", "Virtual Source", SoundServer::kNoCard, 1);
    image.sources = {monitorOf(speakers, 3), capture, webcam, virtualMic};
    image.defaultSink = speakers.name;
    image.defaultSource = capture.name;
    return image;
}

// What the mixer asked the server to do, one line per request.
class RecordingWriter : public ServerWriter {
public:
    QStringList requests;
    bool setVolumes(DeviceKind, const QByteArray& device, const QList<uint32_t>& volumes) override {
        QStringList values;
        for (uint32_t v : volumes)
            values << QString::number(v);
        requests << QStringLiteral("volume %1 %2").arg(QString::fromUtf8(device), values.join(u','));
        return true;
    }
    bool setMute(DeviceKind, const QByteArray& device, bool mute) override {
        requests << QStringLiteral("mute %1 %2").arg(QString::fromUtf8(device)).arg(mute ? 1 : 0);
        return true;
    }
    bool setPort(DeviceKind, const QByteArray& device, const QByteArray& port) override {
        requests << QStringLiteral("port %1 %2").arg(QString::fromUtf8(device), QString::fromUtf8(port));
        return true;
    }
    bool setDefaultSource(const QByteArray& source) override {
        requests << QStringLiteral("default-source %1").arg(QString::fromUtf8(source));
        return true;
    }
};

// A mixer service over a fixed image; changes stay in its copy and are
// recorded by its writer.
struct ImageMixer {
    explicit ImageMixer(std::optional<SoundServer::Image> image) : service([image] { return image; }, &writer) {}
    RecordingWriter writer;
    ServerMixer service;
};

} // namespace serverimages
