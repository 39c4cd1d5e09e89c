#include "MicSetup.h"

#include "AMyMixer.h"

#include "i18n/SettingsFile.h"

namespace {

const QString kSection = QStringLiteral("Controls");
const QString kKey = QStringLiteral("Mic");

// One sound card model needs its microphone selected a second time, or it
// records nothing. Only a selection is repeated: on a microphone with a
// plain mute switch a 1 would mute it again and undo the set-up.
const QString kReselectingProduct = QStringLiteral("Conexant AMC AUDIO");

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

} // namespace

namespace MicSetup {

// Through SettingsFile, as every other writer of Config.ini: a "1" the file
// cannot take is kept for the run, so the set-up runs once a run even then.
bool Requested(const IniFile& config) {
    return RequestedBy(SettingsFile(config.path()).read(kSection, kKey, QStringLiteral("1")));
}

bool RequestedBy(const QString& micValue) { return micValue == u"0"; }

void BuscarMic(TMyAudioMixer& mixer, IniFile config) {
    for (int m = 0; m < mixer.CountDevices(); ++m) {
        mixer.SetMixerId(m);
        setUpMicrophones(mixer);
    }
    SettingsFile(config.path()).write(kSection, kKey, QStringLiteral("1"));
}

} // namespace MicSetup
