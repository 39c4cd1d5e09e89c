/*
 * Opens one device of a Mixer::Service and builds an image of it, then reads or changes one line's
 * volume and mute in that image. SetMixerId releases any open device, opens the chosen one, reads
 * its capabilities and builds one TMixerDestination per destination line. Each destination holds
 * its connections (source lines) and each line's TMixerControls. QueryLineVolume and
 * ApplyLineVolume find a destination and an optional connection by index, then read or write
 * control values through the service. For a source, the destination's MUX list is tried before the
 * line's own mute control. Service change signals are passed on to OnLineChange and
 * OnControlChange.
 */
#include "AMyMixer.h"

#include <algorithm>

namespace {

bool hasFlag(const Mixer::Control& control, uint32_t flag) { return (control.fdwControl & flag) != 0; }

// A uniform control has one value shared by all channels, so it is read and written as a single
// channel; any other control has one value per channel of its line.
uint32_t channelsOf(const Mixer::Control& control, const Mixer::Line& line) {
    return hasFlag(control, Mixer::kControlUniform) ? 1 : line.cChannels;
}

// 0 marks a plain control in the service's values and setValues calls; only a multiple-item
// control, such as a MUX list, reports its item count.
uint32_t itemsOf(const Mixer::Control& control) {
    return hasFlag(control, Mixer::kControlMultiple) ? control.cMultipleItems : 0;
}

int asInt(uint32_t value) { return static_cast<int>(value); }

} // namespace

// --- The image's classes -----------------------------------------------------------

TMixerControls::TMixerControls(Mixer::Service& service, int device, const Mixer::Line& line) {
    // When the service refuses, block_ stays empty and so does the list. The list points into
    // block_, which is not resized afterwards, so those pointers stay valid. FreeItem is never
    // set, so the list frees nothing.
    if (auto controls = service.controls(device, line.dwLineID))
        block_ = std::move(*controls);
    for (Mixer::Control& control : block_)
        list_.Add(&control);
}

TMixerConnection::TMixerConnection(TMyAudioMixer& mixer, const Mixer::Line& line)
    : mixer_(mixer), line_(line), controls_(mixer.service(), mixer.MixerId(), line) {}

// The list owns its connections: each one added with new is deleted when the list is destroyed.
TMixerConnections::TMixerConnections(TMyAudioMixer& mixer) : mixer_(mixer) {
    list_.FreeItem = [](TMixerConnection* connection) { delete connection; };
}

TMixerDestination::TMixerDestination(TMyAudioMixer& mixer, const Mixer::Line& line)
    : mixer_(mixer), line_(line), connections_(mixer) {
    Mixer::Service& service = mixer.service();
    // A source that the service refuses is skipped, so connection index k need not be the device's
    // source number k.
    for (uint32_t s = 0; s < line.cConnections; ++s)
        if (const auto source = service.source(mixer.MixerId(), line.dwDestination, s))
            connections_.Add(new TMixerConnection(mixer, *source));
    // A destination whose controls are refused gets an empty list, and the query and apply methods
    // then skip the MUX path for it.
    controls_ = std::make_unique<TMixerControls>(service, mixer.MixerId(), line);
}

TMixerDestinations::TMixerDestinations() {
    // The list owns its destinations; replacing the TMixerDestinations in ReleaseDevice deletes
    // each one and, through its lists, each of its connections.
    list_.FreeItem = [](TMixerDestination* destination) { delete destination; };
}

// --- The component -----------------------------------------------------------------

TMyAudioMixer::TMyAudioMixer(Mixer::Service& service, QObject* owner)
    : QObject(owner), service_(service), destinations_(std::make_unique<TMixerDestinations>()) {
    // The service's unsigned ids are passed on as int, and nothing is sent while no callback is
    // set.
    connect(&service_, &Mixer::Service::lineChanged, this, [this](int device, uint32_t id) {
        if (OnLineChange)
            OnLineChange(this, device, asInt(id));
    });
    connect(&service_, &Mixer::Service::controlChanged, this, [this](int device, uint32_t id) {
        if (OnControlChange)
            OnControlChange(this, device, asInt(id));
    });
    // Device 0 is opened only when CountDevices reports at least one; otherwise the mixer stays
    // closed with MixerId -1.
    SetMixerId(0);
}

int TMyAudioMixer::CountDevices() {
    deviceCount_ = service_.deviceCount();
    return deviceCount_;
}

TMyAudioMixer::~TMyAudioMixer() { ReleaseDevice(); }

void TMyAudioMixer::ReleaseDevice() {
    // close is called only while a device is open, so calling this again just swaps one empty
    // image for another.
    if (open_)
        service_.close(mixerId_);
    open_ = false;
    mixerId_ = -1;
    destinations_ = std::make_unique<TMixerDestinations>();
}

void TMyAudioMixer::SetMixerId(int device) {
    // An index out of range leaves the current device and its image as they were. The check also
    // refreshes DeviceCount.
    if (device < 0 || device >= CountDevices())
        return;
    // The old device is released before the new one is opened, so a failed open leaves MixerId at
    // -1 and an empty image.
    ReleaseDevice();
    // Three attempts, as with the classic interface (twice with change
    // notifications, once without); the service has one way of opening.
    open_ = service_.open(device) || service_.open(device) || service_.open(device);
    if (!open_)
        return;
    mixerId_ = device;
    if (const auto caps = service_.caps(device)) {
        manufacturer_ =
            caps->wMid == 1 ? QStringLiteral("Microsoft") : QString::number(caps->wMid) + QStringLiteral(" = Unknown");
        driverVersion_ = caps->vDriverVersion;
        productId_ = caps->wPid;
        productName_ = caps->szPname;
        numberOfLine_ = asInt(caps->cDestinations);
    }
    buildImage();
}

void TMyAudioMixer::buildImage() {
    // Destinations the service refuses are skipped, so an index into the image may differ from the
    // device's destination number.
    for (int d = 0; d < numberOfLine_; ++d)
        if (const auto line = service_.destination(mixerId_, static_cast<uint32_t>(d)))
            destinations_->Add(new TMixerDestination(*this, *line));
}

// --- Reading -------------------------------------------------------------------------

int TMyAudioMixer::itemPosition(const std::vector<Mixer::ListText>& texts, uint32_t channels, uint32_t items,
                                uint32_t lineId) {
    // Tests every channels-th text, starting at the last channel's. For example, channels 1 and
    // items 3 tests positions 0, 1 and 2, while channels 2 and items 4 tests only 1 and 3.
    // Positions past the returned texts are skipped. Without the guard, channels 0 would make
    // channels - 1 wrap around.
    if (channels == 0)
        return -1;
    for (uint32_t position = channels - 1; position < items; position += channels)
        if (position < texts.size() && texts[position].dwParam1 == lineId)
            return asInt(position);
    return -1;
}

bool TMyAudioMixer::querySelection(const TMixerDestination& destination, const TMixerConnection& connection,
                                   LineVolume& out) {
    const TMixerControls& controls = destination.Controls();
    // The loop ends at the first MUX control that yields a value. Mute then holds the raw list
    // value at the connection's position, and MuteIsSelect tells the caller that it is a selection
    // value.
    for (int k = 0; k < controls.Count() && out.Mute == -1; ++k) {
        const Mixer::Control& control = *controls.Items(k);
        if (control.dwControlType != Mixer::kControlMux)
            continue;
        const uint32_t channels = channelsOf(control, destination.Line());
        const uint32_t items = itemsOf(control);
        const auto values = service_.values(mixerId_, control.dwControlID, channels, items);
        if (!values)
            continue;
        const auto texts = service_.listTexts(mixerId_, control.dwControlID, channels, items);
        if (!texts)
            continue;
        const int position = itemPosition(*texts, channels, items, connection.Line().dwLineID);
        // A failed read, or a connection missing from this list, moves the search on to the next
        // MUX control.
        if (position < 0 || static_cast<size_t>(position) >= values->size())
            continue;
        out.Mute = asInt((*values)[static_cast<size_t>(position)]);
        out.MuteDisabled = hasFlag(control, Mixer::kControlDisabled);
        out.MuteIsSelect = true;
    }
    return out.MuteIsSelect;
}

void TMyAudioMixer::queryLine(const Mixer::Line& line, const TMixerControls& controls, LineVolume& out) {
    // The loop stops once both values are found. A Mute already set by querySelection keeps the
    // line's mute control from being read at all.
    for (int k = 0; k < controls.Count() && (out.LeftVolume == -1 || out.Mute == -1); ++k) {
        const Mixer::Control& control = *controls.Items(k);
        if (hasFlag(control, Mixer::kControlMultiple))
            continue;
        // Only the first usable volume control and the first usable mute control count.
        const bool volume = control.dwControlType == Mixer::kControlVolume && out.LeftVolume == -1;
        const bool mute = control.dwControlType == Mixer::kControlMute && out.Mute == -1;
        if (!volume && !mute)
            continue;
        const uint32_t channels = channelsOf(control, line);
        const auto values = service_.values(mixerId_, control.dwControlID, channels, 0);
        if (!values || values->empty())
            continue;
        if (volume) {
            out.Disabled = hasFlag(control, Mixer::kControlDisabled);
            out.LeftVolume = asInt((*values)[0]);
            // Stereo needs a control read per channel and at least two values; otherwise Right
            // copies Left. For example, a uniform control reading [4000] gives 4000/4000, not
            // stereo.
            out.Stereo = channels > 1 && values->size() > 1;
            out.RightVolume = out.Stereo ? asInt((*values)[1]) : out.LeftVolume;
        } else {
            out.MuteDisabled = hasFlag(control, Mixer::kControlDisabled);
            // Any non-zero first value is reported as 1.
            out.Mute = (*values)[0] != 0 ? 1 : 0;
        }
    }
}

bool TMyAudioMixer::QueryLineVolume(int destinationIndex, int connectionIndex, LineVolume& out) {
    // out is reset first, so any field not found keeps -1, and the disabled flags stay true.
    out = LineVolume{};
    const TMixerDestination* destination = destinations_->Items(destinationIndex);
    if (!destination)
        return false;
    const TMixerConnection* connection =
        connectionIndex == -1 ? nullptr : destination->Connections().Items(connectionIndex);
    // A connection index that names nothing returns true with the empty result; only a bad
    // destination index gives false.
    if (connectionIndex != -1 && !connection)
        return true;
    // The selection is tried only for a source whose destination has controls, and it wins because
    // queryLine fills Mute only while it is still -1.
    if (connection && destination->Controls().Count() > 0)
        querySelection(*destination, *connection, out);
    if (connection)
        queryLine(connection->Line(), connection->Controls(), out);
    else
        queryLine(destination->Line(), destination->Controls(), out);
    return true;
}

// --- Setting -------------------------------------------------------------------------

void TMyAudioMixer::applySelection(const TMixerDestination& destination, const TMixerConnection& connection, int mute,
                                   bool& muteDone) {
    const TMixerControls& controls = destination.Controls();
    for (int k = 0; k < controls.Count(); ++k) {
        const Mixer::Control& control = *controls.Items(k);
        if (control.dwControlType != Mixer::kControlMux)
            continue;
        // Only the first list is used, found or not.
        muteDone = true;
        // Because muteDone is already true, a failed read or an unlisted connection below still
        // keeps applyLine from touching a mute control.
        const uint32_t channels = channelsOf(control, destination.Line());
        const uint32_t items = itemsOf(control);
        auto values = service_.values(mixerId_, control.dwControlID, channels, items);
        if (!values)
            return;
        // The whole list is cleared and only the connection's item is set. For example, [1,0,0]
        // with the connection at position 2 and mute 1 is written back as [0,0,1] in one call.
        std::fill_n(values->begin(), std::min<size_t>(items, values->size()), 0u);
        const auto texts = service_.listTexts(mixerId_, control.dwControlID, channels, items);
        if (!texts)
            return;
        const int position = itemPosition(*texts, channels, items, connection.Line().dwLineID);
        if (position < 0 || static_cast<size_t>(position) >= values->size())
            return;
        (*values)[static_cast<size_t>(position)] = static_cast<uint32_t>(mute);
        service_.setValues(mixerId_, control.dwControlID, channels, items, *values);
        return;
    }
}

void TMyAudioMixer::applyLine(const Mixer::Line& line, const TMixerControls& controls, int left, int right, int mute,
                              bool& volumeDone, bool& muteDone) {
    // The loop stops once both are done. A flag that starts true, from an argument of -1 or from a
    // MUX list already handled, leaves that control type untouched.
    for (int k = 0; k < controls.Count() && !(volumeDone && muteDone); ++k) {
        const Mixer::Control& control = *controls.Items(k);
        if (hasFlag(control, Mixer::kControlMultiple))
            continue;
        const uint32_t channels = channelsOf(control, line);
        if (channels == 0)
            continue;
        if (control.dwControlType == Mixer::kControlVolume && !volumeDone) {
            // Left and right; lines with more channels alternate the two,
            // so that no channel is left silent.
            std::vector<uint32_t> values(channels);
            for (uint32_t c = 0; c < channels; ++c)
                values[c] = static_cast<uint32_t>(c % 2 == 0 ? left : right);
            // For example, 4 channels with left 100 and right 200 write [100,200,100,200], while a
            // uniform control gets only [100].
            service_.setValues(mixerId_, control.dwControlID, channels, 0, values);
            volumeDone = true;
        } else if (control.dwControlType == Mixer::kControlMute && !muteDone) {
            // Every channel gets the same mute value.
            service_.setValues(mixerId_, control.dwControlID, channels, 0,
                               std::vector<uint32_t>(channels, static_cast<uint32_t>(mute)));
            muteDone = true;
        }
    }
}

bool TMyAudioMixer::ApplyLineVolume(int destinationIndex, int connectionIndex, int leftVolume, int rightVolume,
                                    int mute) {
    // An argument of -1 counts as already done, so it is never written.
    bool volumeDone = leftVolume == -1;
    bool muteDone = mute == -1;
    const TMixerDestination* destination = destinations_->Items(destinationIndex);
    if (!destination)
        return false;
    const TMixerConnection* connection =
        connectionIndex == -1 ? nullptr : destination->Connections().Items(connectionIndex);
    // Mute goes to the destination's MUX list first, for a source only and only when the
    // destination has controls.
    if (mute != -1 && connection && destination->Controls().Count() > 0)
        applySelection(*destination, *connection, mute, muteDone);
    // A connection index that names nothing is not an error: the call returns true with nothing
    // written.
    if (connectionIndex != -1 && !connection)
        return true;
    // For example, left 30000 with right -1 writes 30000 to both channels; with left -1,
    // volumeDone is already true and right is never used.
    const int right = rightVolume == -1 ? leftVolume : rightVolume;
    if (connection)
        applyLine(connection->Line(), connection->Controls(), leftVolume, right, mute, volumeDone, muteDone);
    else
        applyLine(destination->Line(), destination->Controls(), leftVolume, right, mute, volumeDone, muteDone);
    return true;
}
