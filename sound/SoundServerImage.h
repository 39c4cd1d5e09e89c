#pragma once
// What the sound server (PulseAudio, or PipeWire through its PulseAudio
// service) holds at one moment: its cards, and the sinks and sources with
// their ports, volumes and mute switches. A plain value: PulseServer reads
// it from the server, tests build it by hand.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace SoundServer {

constexpr uint32_t kNoCard = 0xFFFFFFFFu;
// The server's index of no particular device (PA_INVALID_INDEX).
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
// The server's "100 %" volume (PA_VOLUME_NORM).
constexpr uint32_t kNormalVolume = 0x10000u;

// The server's port types (pa_device_port_type_t), those the mapping uses.
enum class PortType : int {
    Unknown = 0,
    Aux = 1,
    Speaker = 2,
    Headphones = 3,
    Line = 4,
    Mic = 5,
    Headset = 6,
    Handset = 7,
    Earpiece = 8,
    Spdif = 9,
    Hdmi = 10,
    Tv = 11,
    Radio = 12,
    Video = 13,
    Usb = 14,
    Bluetooth = 15,
    Portable = 16,
    Handsfree = 17,
    Car = 18,
    Hifi = 19,
    Phone = 20,
    Network = 21,
    Analog = 22,
};

struct Port {
    QByteArray name;     // "analog-input-mic"
    QString description; // "Microphone"
    PortType type = PortType::Unknown;
    bool available = true; // false: the server knows nothing is plugged in
};

enum class DeviceKind { Sink, Source };

// A sink (playback) or source (recording) of the server.
struct Device {
    DeviceKind kind = DeviceKind::Source;
    uint32_t index = 0;
    QByteArray name;     // stable name: "alsa_input.pci-0000_00_1f.3.analog-stereo"
    QString description; // "Built-in Audio Analog Stereo"
    uint32_t card = kNoCard;
    bool monitor = false;    // a source that listens to a sink
    QByteArray formFactor;   // device.form_factor: "microphone", "webcam", ...
    QList<uint32_t> volumes; // one per channel, in server units
    bool mute = false;
    QList<Port> ports;
    QByteArray activePort;
};

struct Card {
    uint32_t index = 0;
    QByteArray name;     // "alsa_card.pci-0000_00_1f.3"
    QString description; // "Built-in Audio"
};

struct Image {
    QString serverName;    // "pulseaudio", "PulseAudio (on PipeWire 1.0.5)"
    QString serverVersion; // "16.1"
    QByteArray defaultSink;
    QByteArray defaultSource;
    QList<Card> cards;     // in the server's order
    QList<Device> sinks;   // in the server's order
    QList<Device> sources; // in the server's order, monitors included

    const Device* find(DeviceKind kind, const QByteArray& name) const;
    Device* find(DeviceKind kind, const QByteArray& name);
};

} // namespace SoundServer

// The requests that change the server: what the mixer writes through.
// PulseServer::Writer sends them to the live server; tests record them.
class ServerWriter {
public:
    virtual ~ServerWriter() = default;
    virtual bool setVolumes(SoundServer::DeviceKind kind, const QByteArray& device, const QList<uint32_t>& volumes) = 0;
    virtual bool setMute(SoundServer::DeviceKind kind, const QByteArray& device, bool mute) = 0;
    virtual bool setPort(SoundServer::DeviceKind kind, const QByteArray& device, const QByteArray& port) = 0;
    virtual bool setDefaultSource(const QByteArray& source) = 0;
};
