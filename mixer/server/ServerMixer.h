#pragma once
// The mixer service over the sound server: the one place that says how the
// server's cards, sinks, sources and ports appear as mixer devices, lines
// and controls.
//
//  - A mixer device is one card of the server, cards first in the server's
//    order; the sinks and sources that belong to no card form one more
//    device at the end.
//  - Its destinations are the device's sinks (speakers, DST_SPEAKERS) and
//    then its sources (recording, DST_WAVEIN); monitor sources are left out.
//  - A sink has one connection, the wave output played into it.
//  - A source's connections are its ports, typed by the server's port type
//    (or, when the server does not know it, by the port's name); a source
//    without ports has one connection that stands for the source itself,
//    typed by its form factor.
//  - The server has volume and mute per sink or source, not per port: a
//    destination's VOLUME and MUTE controls are its device's, and each of
//    its connections has a VOLUME and a MUTE control bound to the same
//    device. Volumes 0..65535 map linearly onto 0..the server's normal
//    volume, channel by channel as the server reports them.
//  - A source with two or more ports has a MUX control whose items are its
//    ports. An item reads 1 when its port is the active one and the source
//    is not muted (that port is what is recorded). Writing a 1 makes that
//    port active and unmutes the source; writing only zeros mutes it. A
//    port the server marks unavailable (nothing plugged in) is never made
//    active: such a write is refused and changes nothing.
//
// The image is read through the reader given at construction (the live
// server, or a value a test built) at its first use, not at construction
// (the window that makes the mixer is not held up by a slow server), and
// again on each count of the devices and each open. Writes change the
// mixer's copy and go to the writer.

#include "MixerService.h"
#include "sound/SoundServerImage.h"

#include <functional>
#include <map>

class ServerMixer : public Mixer::Service {
    Q_OBJECT
public:
    // Gives the server's image, or nothing when there is no server.
    using Reader = std::function<std::optional<SoundServer::Image>()>;

    // writer may be null (the changes then stay in the copy); not owned.
    ServerMixer(Reader reader, ServerWriter* writer, QObject* parent = nullptr);

    // The copy as the mixer sees it now, its own writes included.
    // Read first when nothing has been read yet or the server changed.
    const SoundServer::Image& image() {
        refreshIfStale();
        return image_;
    }

    int deviceCount() override;
    bool open(int device) override;
    void close(int device) override;
    std::optional<Mixer::Caps> caps(int device) override;
    std::optional<Mixer::Line> destination(int device, uint32_t destination) override;
    std::optional<Mixer::Line> source(int device, uint32_t destination, uint32_t source) override;
    std::optional<std::vector<Mixer::Control>> controls(int device, uint32_t lineId) override;
    std::optional<std::vector<uint32_t>> values(int device, uint32_t controlId, uint32_t channels,
                                                uint32_t items) override;
    std::optional<std::vector<Mixer::ListText>> listTexts(int device, uint32_t controlId, uint32_t channels,
                                                          uint32_t items) override;
    bool setValues(int device, uint32_t controlId, uint32_t channels, uint32_t items,
                   const std::vector<uint32_t>& values) override;

    // Makes the source the server's default input (what every program
    // records from unless told otherwise). False when the server refused.
    bool setDefaultSource(const QByteArray& source);

    // The server reported that a sink or source (by its index) changed its
    // state (controlOnly) or came, went or was reconfigured. The next read
    // asks the server again.
    void serverChanged(SoundServer::DeviceKind kind, uint32_t index, bool controlOnly);

    // Unit conversions between the mixer's 0..65535 and the server's volume.
    static uint32_t toServerVolume(uint32_t mixerVolume);
    static uint32_t toMixerVolume(uint32_t serverVolume);
    // The mixer component type of a port and of a source without ports.
    static uint32_t portComponentType(const SoundServer::Port& port);
    static uint32_t formFactorComponentType(const QByteArray& formFactor);

private:
    enum class Role { Volume, Mute, Mux };
    struct Binding {
        SoundServer::DeviceKind kind;
        QByteArray device;
        Role role;
    };
    struct MappedLine {
        Mixer::Line line;
        std::vector<Mixer::Control> controls;
    };
    struct MappedDevice {
        Mixer::Caps caps;
        std::vector<MappedLine> destinations;
        std::vector<std::vector<MappedLine>> connections;
        std::map<uint32_t, Binding> bindings;
    };
    // A mixer device: a card, or the devices without a card.
    struct Group {
        uint32_t card = SoundServer::kNoCard;
        QString description;
        uint16_t productId = 0;
    };

    std::vector<Group> groups() const;
    bool belongsTo(const SoundServer::Device& device, const Group& group) const;
    MappedDevice mapDevice(const Group& group) const;
    const MappedLine* findLine(int device, uint32_t lineId) const;
    const Binding* binding(int device, uint32_t controlId) const;
    const SoundServer::Device* boundDevice(const Binding& binding) const;
    bool refresh();
    void refreshIfStale();

    Reader reader_;
    ServerWriter* writer_;
    SoundServer::Image image_;
    bool answered_ = false;
    bool stale_ = true; // nothing read yet
    int openDevice_ = -1;
    MappedDevice mapped_;
};
