#include "LiveServerMixer.h"

using SoundServer::DeviceKind;

LiveServerMixer::LiveServerMixer(QObject* parent)
    : ServerMixer([] { return PulseServer::readImage(); }, &writer_, parent), events_(new PulseServer::Events(this)) {
    connect(events_, &PulseServer::Events::deviceChanged, this, &ServerMixer::serverChanged);
    // A card that came or went changes which devices there are: the same
    // report as a device that came or went.
    connect(events_, &PulseServer::Events::cardChanged, this,
            [this](uint32_t) { serverChanged(DeviceKind::Sink, SoundServer::kNoIndex, false); });
}
