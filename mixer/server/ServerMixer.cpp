/*
 * Presents the sound server as the classic mixer interface: each card is one mixer device, plus
 * one more for sinks and sources on no listed card. Within a device, every sink and non-monitor
 * source is a destination line with Volume and Mute, and a source with two or more ports adds a
 * MUX. A sink has one "Wave" connection and a source has one connection per port. open() builds
 * these records through mapDevice, binding each control ID to a device name and role. values() and
 * setValues() resolve those bindings against image_, the snapshot read through reader_, and write
 * through writer_; serverChanged marks image_ stale and emits lineChanged or controlChanged.
 */
#include "ServerMixer.h"

#include <QStringList>

#include <algorithm>

using SoundServer::Device;
using SoundServer::DeviceKind;
using SoundServer::Port;
using SoundServer::PortType;

namespace {

// The classic records hold names of fixed size, NUL included.
constexpr int kLineNameLength = 63;
// Product and target names are cut to this many characters with QString::left.
constexpr int kProductNameLength = 31;
// Destination line IDs have all 16 high bits set, so destination 2 gives 0xFFFF0002. Source line
// IDs put the source index in the high half and the destination in the low half, so destination 1,
// source 3 gives 0x00030001.
constexpr uint32_t kDestinationLineBase = 0xFFFF0000u;
// Every connection line carries exactly these two. A destination counts its controls after a MUX
// may have been added.
constexpr uint32_t kLineControlCount = 2; // VOLUME and MUTE

uint32_t destinationLineId(uint32_t destination) { return kDestinationLineBase | destination; }
uint32_t sourceLineId(uint32_t destination, uint32_t source) { return (source << 16) | destination; }

uint32_t channelCount(const Device& device) {
    // At least 1, so a device that reports no channel volumes still gets a one-channel line.
    return static_cast<uint32_t>(std::max<qsizetype>(1, device.volumes.size()));
}

// The server's driver version as the classic interface packs one: major in
// the high byte, minor in the low one.
uint32_t packedVersion(const QString& version) {
    // Missing or non-numeric parts count as 0: "15.0" gives (15 << 8) | 0 = 3840, "16.1" gives
    // 4097, and "" gives 0.
    const QStringList parts = version.split(QLatin1Char('.'));
    const uint32_t major = parts.value(0).toUInt();
    const uint32_t minor = parts.value(1).toUInt();
    return (major << 8) | (minor & 0xFF);
}

} // namespace

ServerMixer::ServerMixer(Reader reader, ServerWriter* writer, QObject* parent)
    : Mixer::Service(parent), reader_(std::move(reader)), writer_(writer) {}

bool ServerMixer::refresh() {
    // Without a reader, or when the server does not answer, the snapshot becomes empty, so
    // groups() finds no devices until the next successful read. stale_ is cleared either way.
    std::optional<SoundServer::Image> image = reader_ ? reader_() : std::nullopt;
    answered_ = image.has_value();
    image_ = image ? std::move(*image) : SoundServer::Image{};
    stale_ = false;
    return answered_;
}

void ServerMixer::refreshIfStale() {
    if (stale_)
        refresh();
}

uint32_t ServerMixer::toServerVolume(uint32_t mixerVolume) {
    // Computed in 64 bits so the product cannot overflow, and rounded to nearest. 65535 gives
    // exactly kNormalVolume, 0 gives 0, and anything above 65535 is first cut down to it.
    const uint64_t clamped = std::min(mixerVolume, Mixer::kVolumeMaximum);
    return static_cast<uint32_t>((clamped * SoundServer::kNormalVolume + Mixer::kVolumeMaximum / 2) /
                                 Mixer::kVolumeMaximum);
}

uint32_t ServerMixer::toMixerVolume(uint32_t serverVolume) {
    // The reverse scale, rounded the same way. A server volume above kNormalVolume would exceed
    // the mixer's full scale and is capped, so kNormalVolume and every louder setting read as
    // 65535.
    const uint64_t scaled =
        (uint64_t{serverVolume} * Mixer::kVolumeMaximum + SoundServer::kNormalVolume / 2) / SoundServer::kNormalVolume;
    return static_cast<uint32_t>(std::min<uint64_t>(scaled, Mixer::kVolumeMaximum));
}

uint32_t ServerMixer::portComponentType(const Port& port) {
    switch (port.type) {
    case PortType::Mic:
    case PortType::Headset:
    case PortType::Handset:
    case PortType::Handsfree:
    case PortType::Earpiece: return Mixer::kSrcMicrophone;
    case PortType::Line: return Mixer::kSrcLine;
    case PortType::Aux: return Mixer::kSrcAuxiliary;
    case PortType::Phone: return Mixer::kSrcTelephone;
    case PortType::Spdif:
    case PortType::Hdmi:
    case PortType::Usb:
    case PortType::Bluetooth:
    case PortType::Network: return Mixer::kSrcDigital;
    case PortType::Analog:
    case PortType::Tv:
    case PortType::Radio:
    case PortType::Video: return Mixer::kSrcAnalog;
    default: break;
    }
    // Older servers and some drivers leave the type unknown; their port
    // names still say what the port is ("analog-input-mic", "...-linein").
    const QByteArray name = port.name.toLower();
    if (name.contains("mic") || name.contains("headset"))
        return Mixer::kSrcMicrophone;
    if (name.contains("line"))
        return Mixer::kSrcLine;
    return Mixer::kSrcUndefined;
}

uint32_t ServerMixer::formFactorComponentType(const QByteArray& formFactor) {
    // Used for a source without ports; any form factor outside this list leaves the line
    // undefined.
    static const QByteArray microphones[] = {"microphone", "headset", "webcam", "handset", "hands-free"};
    for (const QByteArray& kind : microphones)
        if (formFactor == kind)
            return Mixer::kSrcMicrophone;
    return Mixer::kSrcUndefined;
}

// --- Devices -------------------------------------------------------------------

bool ServerMixer::belongsTo(const Device& device, const Group& group) const {
    // Monitor sources are kept out of every group. A device whose card index matches no listed
    // card falls only into the cardless group.
    if (device.kind == DeviceKind::Source && device.monitor)
        return false;
    if (group.card != SoundServer::kNoCard)
        return device.card == group.card;
    const bool knownCard = std::any_of(image_.cards.begin(), image_.cards.end(),
                                       [&](const SoundServer::Card& card) { return card.index == device.card; });
    return !knownCard;
}

std::vector<ServerMixer::Group> ServerMixer::groups() const {
    std::vector<Group> result;
    // Device numbers are positions in this list: cards in the server's order, then the cardless
    // group last, and only when at least one sink or source falls into it. A card that comes or
    // goes therefore shifts the numbers after it. The card index, cut to 16 bits, becomes the
    // product ID; the cardless group uses 0xFFFF.
    for (const SoundServer::Card& card : image_.cards)
        result.push_back({card.index, card.description.isEmpty() ? QString::fromUtf8(card.name) : card.description,
                          static_cast<uint16_t>(card.index)});
    const Group cardless{SoundServer::kNoCard, QStringLiteral("Devices without a card"), 0xFFFF};
    const auto inCardless = [&](const Device& device) { return belongsTo(device, cardless); };
    if (std::any_of(image_.sinks.begin(), image_.sinks.end(), inCardless) ||
        std::any_of(image_.sources.begin(), image_.sources.end(), inCardless))
        result.push_back(cardless);
    return result;
}

ServerMixer::MappedDevice ServerMixer::mapDevice(const Group& group) const {
    MappedDevice mapped;
    // Control IDs start at 1 and run on across the whole device in creation order. For one sink
    // and one source with two ports: sink Volume 1, Mute 2, and its Wave connection 3 and 4; then
    // source Volume 5, Mute 6, MUX 7, and its connections 8 and 9, then 10 and 11.
    uint32_t nextControlId = 1;
    const auto addControl = [&](MappedLine& line, uint32_t type, uint32_t flags, uint32_t items, const QString& name,
                                const Device& device, Role role) {
        line.controls.push_back({nextControlId, type, flags, items, name});
        // Bindings hold the server's device name rather than its index, so a request finds the
        // device in whatever snapshot is current.
        mapped.bindings.emplace(nextControlId, Binding{device.kind, device.name, role});
        ++nextControlId;
    };
    const auto addVolumeAndMute = [&](MappedLine& line, const Device& device) {
        addControl(line, Mixer::kControlVolume, 0, 0, QStringLiteral("Volume"), device, Role::Volume);
        addControl(line, Mixer::kControlMute, Mixer::kControlUniform, 0, QStringLiteral("Mute"), device, Role::Mute);
    };
    const auto addConnection = [&](uint32_t d, const Device& device, uint32_t type, const QString& name) {
        std::vector<MappedLine>& list = mapped.connections[d];
        MappedLine line;
        const uint32_t s = static_cast<uint32_t>(list.size());
        line.line = {d,
                     s,
                     sourceLineId(d, s),
                     type,
                     channelCount(device),
                     0,
                     kLineControlCount,
                     name.left(kLineNameLength),
                     mapped.destinations[d].line.target};
        // A connection's controls bind to the same server device as its destination, so the
        // connection's volume and the destination's volume act on one device.
        addVolumeAndMute(line, device);
        list.push_back(std::move(line));
    };
    const auto addDestination = [&](const Device& device) {
        const bool recording = device.kind == DeviceKind::Source;
        const uint32_t d = static_cast<uint32_t>(mapped.destinations.size());
        MappedLine line;
        line.line = {
            d,
            0,
            destinationLineId(d),
            recording ? Mixer::kDstWaveIn : Mixer::kDstSpeakers,
            channelCount(device),
            0,
            0,
            device.description.left(kLineNameLength),
            {recording ? Mixer::kTargetWaveIn : Mixer::kTargetWaveOut, group.description.left(kProductNameLength)}};
        addVolumeAndMute(line, device);
        // The MUX items are the source's ports in order, matching the connections added below, one
        // per port.
        if (recording && device.ports.size() >= 2)
            addControl(line, Mixer::kControlMux, Mixer::kControlUniform | Mixer::kControlMultiple,
                       static_cast<uint32_t>(device.ports.size()), QStringLiteral("Recording Source"), device,
                       Role::Mux);
        // The destination and its empty connection list must exist before addConnection runs,
        // because it appends to connections[d] and copies the destination's target.
        mapped.destinations.push_back(std::move(line));
        mapped.connections.emplace_back();
        if (!recording)
            addConnection(d, device, Mixer::kSrcWaveOut, QStringLiteral("Wave"));
        else if (device.ports.isEmpty())
            addConnection(d, device, formFactorComponentType(device.formFactor), device.description);
        else
            for (const Port& port : device.ports)
                addConnection(d, device, portComponentType(port),
                              port.description.isEmpty() ? QString::fromUtf8(port.name) : port.description);
        // The counts are filled in last, once the connections and any MUX exist.
        MappedLine& added = mapped.destinations.back();
        added.line.cConnections = static_cast<uint32_t>(mapped.connections[d].size());
        added.line.cControls = static_cast<uint32_t>(added.controls.size());
    };
    // Sinks are mapped first, so the sources' destination indexes start after the group's sinks.
    for (const Device& sink : image_.sinks)
        if (belongsTo(sink, group))
            addDestination(sink);
    for (const Device& source : image_.sources)
        if (belongsTo(source, group))
            addDestination(source);
    // The manufacturer ID is 0, and the destination count covers the sinks and sources just
    // mapped.
    mapped.caps = {0, group.productId, packedVersion(image_.serverVersion), group.description.left(kProductNameLength),
                   static_cast<uint32_t>(mapped.destinations.size())};
    return mapped;
}

// Cards come and go (a USB or Bluetooth headset): the count is the server's
// now, not that of the last open.
int ServerMixer::deviceCount() {
    // Each call rereads the server, which also replaces the snapshot that the open device's values
    // are read from.
    refresh();
    return static_cast<int>(groups().size());
}

bool ServerMixer::open(int device) {
    // Cleared first so that a failed open leaves no device open. Only one device is open at a
    // time, and a successful open replaces the previous mapping.
    openDevice_ = -1;
    if (!refresh())
        return false;
    const std::vector<Group> all = groups();
    if (device < 0 || device >= static_cast<int>(all.size()))
        return false;
    mapped_ = mapDevice(all[static_cast<size_t>(device)]);
    openDevice_ = device;
    return true;
}

bool ServerMixer::setDefaultSource(const QByteArray& source) {
    // With no writer only the snapshot changes, and a refused write leaves it untouched. stale_ is
    // not set here.
    if (writer_ && !writer_->setDefaultSource(source))
        return false;
    image_.defaultSource = source;
    return true;
}

void ServerMixer::close(int device) {
    // Closing a device other than the open one has no effect.
    if (device == openDevice_)
        openDevice_ = -1;
}

std::optional<Mixer::Caps> ServerMixer::caps(int device) {
    if (device != openDevice_)
        return std::nullopt;
    return mapped_.caps;
}

std::optional<Mixer::Line> ServerMixer::destination(int device, uint32_t destination) {
    // Every record query answers only for the device last opened, from the mapping built at that
    // open, and gives nothing for an index out of range.
    if (device != openDevice_ || destination >= mapped_.destinations.size())
        return std::nullopt;
    return mapped_.destinations[destination].line;
}

std::optional<Mixer::Line> ServerMixer::source(int device, uint32_t destination, uint32_t source) {
    if (device != openDevice_ || destination >= mapped_.connections.size() ||
        source >= mapped_.connections[destination].size())
        return std::nullopt;
    return mapped_.connections[destination][source].line;
}

const ServerMixer::MappedLine* ServerMixer::findLine(int device, uint32_t lineId) const {
    if (device != openDevice_)
        return nullptr;
    // Linear search through each destination and then its connections; the first line with that ID
    // is returned.
    for (size_t d = 0; d < mapped_.destinations.size(); ++d) {
        if (mapped_.destinations[d].line.dwLineID == lineId)
            return &mapped_.destinations[d];
        for (const MappedLine& connection : mapped_.connections[d])
            if (connection.line.dwLineID == lineId)
                return &connection;
    }
    return nullptr;
}

std::optional<std::vector<Mixer::Control>> ServerMixer::controls(int device, uint32_t lineId) {
    const MappedLine* line = findLine(device, lineId);
    if (!line)
        return std::nullopt;
    return line->controls;
}

const ServerMixer::Binding* ServerMixer::binding(int device, uint32_t controlId) const {
    // Control IDs are numbered afresh at each open, so they are looked up only for the open
    // device.
    if (device != openDevice_)
        return nullptr;
    const auto found = mapped_.bindings.find(controlId);
    return found == mapped_.bindings.end() ? nullptr : &found->second;
}

const Device* ServerMixer::boundDevice(const Binding& binding) const {
    return image_.find(binding.kind, binding.device);
}

// --- Values ---------------------------------------------------------------------

std::optional<std::vector<uint32_t>> ServerMixer::values(int device, uint32_t controlId, uint32_t channels,
                                                         uint32_t items) {
    // After a change report the snapshot is reread first, but the mapping is not rebuilt. A bound
    // device that has gone since is therefore not found, and the read gives nothing.
    refreshIfStale();
    const Binding* bound = binding(device, controlId);
    const Device* target = bound ? boundDevice(*bound) : nullptr;
    if (!target || channels == 0)
        return std::nullopt;
    std::vector<uint32_t> result;
    switch (bound->role) {
    case Role::Volume:
        for (uint32_t c = 0; c < channels; ++c) {
            // A one-value read of a several-channel device gives the
            // loudest channel, as the server's own overall volume does.
            uint32_t volume = 0;
            // For example, volumes {a, b} read as one channel give max(a, b), and read as two give
            // a and b. A third requested channel has no volume and reads 0.
            if (channels == 1)
                for (uint32_t v : target->volumes)
                    volume = std::max(volume, v);
            else
                volume = target->volumes.value(static_cast<qsizetype>(c));
            result.push_back(toMixerVolume(volume));
        }
        break;
    // Mute is one state for the whole device, repeated on every channel.
    case Role::Mute: result.assign(channels, target->mute ? 1 : 0); break;
    case Role::Mux:
        for (uint32_t item = 0; item < items; ++item) {
            const Port port = target->ports.value(static_cast<qsizetype>(item));
            // The active port counts as selected only while the source is unmuted, matching
            // setValues, which mutes when no item is chosen. Items past the port list have an
            // empty name and read 0. Values are laid out item by item, each repeated for every
            // channel.
            const bool selected = !target->mute && !port.name.isEmpty() && port.name == target->activePort;
            result.insert(result.end(), channels, selected ? 1 : 0);
        }
        break;
    }
    return result;
}

std::optional<std::vector<Mixer::ListText>> ServerMixer::listTexts(int device, uint32_t controlId, uint32_t channels,
                                                                   uint32_t items) {
    const Binding* bound = binding(device, controlId);
    if (!bound || bound->role != Role::Mux || channels == 0)
        return std::nullopt;
    // The items are the connections of the MUX's destination, in order.
    for (size_t d = 0; d < mapped_.destinations.size(); ++d) {
        // Finds the destination that owns the MUX. Items beyond its connections get an empty text;
        // dwParam1 is the connection's line ID and dwParam2 its component type.
        const std::vector<Mixer::Control>& controls = mapped_.destinations[d].controls;
        if (std::none_of(controls.begin(), controls.end(),
                         [&](const Mixer::Control& c) { return c.dwControlID == controlId; }))
            continue;
        std::vector<Mixer::ListText> texts;
        for (uint32_t item = 0; item < items; ++item) {
            Mixer::ListText text;
            if (item < mapped_.connections[d].size()) {
                const Mixer::Line& line = mapped_.connections[d][item].line;
                text = {line.dwLineID, line.dwComponentType, line.szName};
            }
            texts.insert(texts.end(), channels, text);
        }
        return texts;
    }
    return std::nullopt;
}

bool ServerMixer::setValues(int device, uint32_t controlId, uint32_t channels, uint32_t items,
                            const std::vector<uint32_t>& values) {
    const Binding* bound = binding(device, controlId);
    Device* target = bound ? image_.find(bound->kind, bound->device) : nullptr;
    // values must hold at least channels times items entries, or channels entries for a control
    // without items.
    if (!target || channels == 0 || values.size() < channels * std::max<uint32_t>(items, 1))
        return false;
    switch (bound->role) {
    case Role::Volume: {
        QList<uint32_t> volumes;
        // The device's own channel count is written, at least one, cycling through the given
        // values. One value on a two-channel device sets both channels to it; three values on a
        // two-channel device use only the first two.
        const qsizetype count = std::max<qsizetype>(1, target->volumes.size());
        for (qsizetype c = 0; c < count; ++c)
            volumes.append(toServerVolume(values[static_cast<size_t>(c) % channels]));
        target->volumes = volumes;
        // The snapshot is updated even without a writer, and a missing writer counts as success.
        return writer_ ? writer_->setVolumes(target->kind, target->name, volumes) : true;
    }
    case Role::Mute:
        // Only the first value decides; any nonzero value mutes.
        target->mute = values[0] != 0;
        return writer_ ? writer_->setMute(target->kind, target->name, target->mute) : true;
    case Role::Mux: {
        qsizetype chosen = -1;
        // The first item with a nonzero value on any channel is chosen. With none chosen the
        // source is muted, the classic way to select nothing.
        for (uint32_t item = 0; item < items && chosen < 0; ++item)
            for (uint32_t c = 0; c < channels; ++c)
                if (values[item * channels + c] != 0)
                    chosen = static_cast<qsizetype>(item);
        if (chosen < 0) {
            target->mute = true;
            return writer_ ? writer_->setMute(target->kind, target->name, true) : true;
        }
        const Port port = target->ports.value(chosen);
        // An index past the ports, or a port the server reports as unavailable, is refused before
        // anything changes.
        if (port.name.isEmpty() || !port.available)
            return false;
        bool written = true;
        // The port is written only when it differs, but the source is always unmuted. The result
        // is true only when both writes succeeded.
        if (target->activePort != port.name) {
            target->activePort = port.name;
            written = writer_ ? writer_->setPort(target->kind, target->name, port.name) : true;
        }
        target->mute = false;
        return (writer_ ? writer_->setMute(target->kind, target->name, false) : true) && written;
    }
    }
    return false;
}

void ServerMixer::serverChanged(DeviceKind kind, uint32_t index, bool controlOnly) {
    // Always marks the snapshot stale so the next values() call rereads it, even when no device is
    // open.
    stale_ = true;
    if (openDevice_ < 0)
        return;
    const QList<Device>& list = kind == DeviceKind::Sink ? image_.sinks : image_.sources;
    // The index is looked up in the snapshot as it stood before this report. An index not found
    // there is a device new to the mixer, reported as a line change with line ID 0 unless only a
    // control changed.
    const auto known = std::find_if(list.begin(), list.end(), [&](const Device& d) { return d.index == index; });
    // A device the mixer does not know yet changes the lines of the server.
    if (known == list.end()) {
        if (!controlOnly)
            emit lineChanged(openDevice_, 0);
        return;
    }
    for (const MappedLine& destination : mapped_.destinations) {
        // Each destination's first control is its Volume, bound to that destination's device. A
        // match reports either a control change with that control ID or a line change with the
        // destination's line ID. A known device outside the open group reports nothing.
        const Binding* bound = binding(openDevice_, destination.controls.front().dwControlID);
        if (!bound || bound->kind != kind || bound->device != known->name)
            continue;
        if (controlOnly)
            emit controlChanged(openDevice_, destination.controls.front().dwControlID);
        else
            emit lineChanged(openDevice_, destination.line.dwLineID);
        return;
    }
}

// --- Image ----------------------------------------------------------------------

namespace SoundServer {

// Linear search by name in the sink or source list; returns the first device with that name, or
// null.
const Device* Image::find(DeviceKind kind, const QByteArray& name) const {
    const QList<Device>& list = kind == DeviceKind::Sink ? sinks : sources;
    for (const Device& device : list)
        if (device.name == name)
            return &device;
    return nullptr;
}

Device* Image::find(DeviceKind kind, const QByteArray& name) {
    // Reuses the const search and returns the same element as a modifiable pointer.
    return const_cast<Device*>(std::as_const(*this).find(kind, name));
}

} // namespace SoundServer
