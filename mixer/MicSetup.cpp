/*
 * Carries out the one-time microphone set-up on two levels. Through the classic mixer model it
 * walks each mixer device's recording destinations and sets the volume and the select or mute
 * state of every microphone connection. Over the sound server it judges each source as a
 * microphone or not, trying the form factor, then the active port, then the description, and may
 * make a microphone the default input. SetUp does the walking and the default switch, MarkDone
 * records the run in Config.ini through SettingsFile, and BuscarMic calls them in that order.
 */
#include "MicSetup.h"

#include "AMyMixer.h"

#include "i18n/SettingsFile.h"
#include "mixer/server/ServerMixer.h"
#include "sound/pulse/PulseServer.h"

#include <QRegularExpression>

namespace {

const QString kSection = QStringLiteral("Controls");
const QString kKey = QStringLiteral("Mic");

// One sound card model needs its microphone selected a second time, or it
// records nothing. Only a selection is repeated: on a microphone with a
// plain mute switch a 1 would mute it again and undo the set-up.
const QString kReselectingProduct = QStringLiteral("Conexant AMC AUDIO");

// Works on whichever device the mixer is currently set to, so SetUp must call SetMixerId first.
// Only kSrcMicrophone connections of kDstWaveIn destinations are touched. The state is queried
// first because the last argument depends on it: 1 selects the line where the control acts as a
// select, and 0 unmutes a plain mute.
void setUpMicrophones(TMyAudioMixer& mixer) {
    TMixerDestinations& destinations = mixer.Destinations();
    for (int i = 0; i < destinations.Count(); ++i) {
        const TMixerDestination* destination = destinations.Items(i);
        if (destination->Line().dwComponentType != Mixer::kDstWaveIn)
            continue;
        const TMixerConnections& connections = destination->Connections();
        for (int j = 0; j < connections.Count(); ++j) {
            if (connections.Items(j)->Line().dwComponentType != Mixer::kSrcMicrophone)
                continue;
            LineVolume state;
            mixer.QueryLineVolume(i, j, state);
            mixer.ApplyLineVolume(i, j, MicSetup::kMicVolume, MicSetup::kMicVolume, state.MuteIsSelect ? 1 : 0);
            if (mixer.ProductName() == kReselectingProduct && state.MuteIsSelect)
                mixer.ApplyLineVolume(i, j, MicSetup::kMicVolume, MicSetup::kMicVolume, 1);
        }
    }
}

enum class Verdict { Microphone, Other, Unknown };

// Exact, case-sensitive match against the two lists. A form factor in neither list, or an empty
// one, gives Unknown so that IsMicrophone moves on to the port.
Verdict byFormFactor(const QByteArray& formFactor) {
    static const QByteArray microphones[] = {"microphone", "headset", "webcam", "handset", "hands-free"};
    static const QByteArray others[] = {"speaker", "headphone", "tv", "hifi", "car"};
    for (const QByteArray& kind : microphones)
        if (formFactor == kind)
            return Verdict::Microphone;
    for (const QByteArray& kind : others)
        if (formFactor == kind)
            return Verdict::Other;
    // "internal", "computer", "portable" or none: the device may be anything.
    return Verdict::Unknown;
}

// Only the port whose name equals activePort counts. With no such port, or with a port type
// outside both groups, the verdict is Unknown.
Verdict byActivePort(const SoundServer::Device& source) {
    using SoundServer::PortType;
    for (const SoundServer::Port& port : source.ports) {
        if (port.name != source.activePort)
            continue;
        switch (port.type) {
        case PortType::Mic:
        case PortType::Headset:
        case PortType::Handset:
        case PortType::Handsfree: return Verdict::Microphone;
        case PortType::Line:
        case PortType::Aux:
        case PortType::Spdif:
        case PortType::Hdmi:
        case PortType::Tv:
        case PortType::Radio:
        case PortType::Video:
        case PortType::Hifi: return Verdict::Other;
        default: return Verdict::Unknown;
        }
    }
    return Verdict::Unknown;
}

// Word boundaries on both sides and case ignored: "USB Mic" and "Microphone Array" match, while
// "Mice" and "Microscope" do not.
bool describedAsMicrophone(const QString& description) {
    static const QRegularExpression microphone(QStringLiteral("\\b(microphone|mic)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    return description.contains(microphone);
}

} // namespace

namespace MicSetup {

bool IsMicrophone(const SoundServer::Device& source) {
    // Sinks and monitor sources are rejected before any test. After that the first verdict that is
    // not Unknown decides, so a form factor of "tv" returns false even when the active port is a
    // microphone port. The description is consulted only when both verdicts are Unknown.
    if (source.kind != SoundServer::DeviceKind::Source || source.monitor)
        return false;
    for (const Verdict verdict : {byFormFactor(source.formFactor), byActivePort(source)})
        if (verdict != Verdict::Unknown)
            return verdict == Verdict::Microphone;
    return describedAsMicrophone(source.description);
}

QByteArray MicrophoneForDefault(const SoundServer::Image& image) {
    // The default source is looked up by name among the sources. A missing or unknown default
    // gives null and therefore no change; otherwise the first microphone in the server's source
    // order is returned.
    const SoundServer::Device* current = image.find(SoundServer::DeviceKind::Source, image.defaultSource);
    if (!current || IsMicrophone(*current))
        return {};
    for (const SoundServer::Device& source : image.sources)
        if (IsMicrophone(source))
            return source.name;
    return {};
}

bool PreferMicrophone(ServerMixer& server) {
    const QByteArray microphone = MicrophoneForDefault(server.image());
    // An empty answer needs no server request and counts as success; otherwise the server's own
    // answer is returned.
    return microphone.isEmpty() || server.setDefaultSource(microphone);
}

// Through SettingsFile, as every other writer of Config.ini: a "1" the file
// cannot take is kept for the run, so the set-up runs once a run even then.
bool Requested(const IniFile& config) {
    // A missing key reads as "1", which RequestedBy turns into false.
    return RequestedBy(SettingsFile(config.path()).read(kSection, kKey, QStringLiteral("1")));
}

bool RequestedBy(const QString& micValue) { return micValue == u"0"; }

void SetUp(TMyAudioMixer& mixer) {
    // setUpMicrophones reads the mixer's current device, so each index is selected before its
    // lines are touched.
    for (int m = 0; m < mixer.CountDevices(); ++m) {
        mixer.SetMixerId(m);
        setUpMicrophones(mixer);
    }
    // The default-input switch applies only when the mixer's service is a ServerMixer, and its
    // result is not used.
    if (auto* server = qobject_cast<ServerMixer*>(&mixer.service()))
        PreferMicrophone(*server);
}

void SetUpLiveServer() {
    // Declared in this order so that the writer outlives the server that writes through it, and
    // the server outlives the mixer built on it. All three are destroyed when the function
    // returns.
    PulseServer::Writer writer;
    ServerMixer server([] { return PulseServer::readImage(); }, &writer);
    TMyAudioMixer mixer(server);
    SetUp(mixer);
}

void MarkDone(const IniFile& config) { SettingsFile(config.path()).write(kSection, kKey, QStringLiteral("1")); }

void BuscarMic(TMyAudioMixer& mixer, IniFile config) {
    SetUp(mixer);
    MarkDone(config);
}

} // namespace MicSetup
