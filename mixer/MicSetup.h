#pragma once
// The one-time microphone set-up: every microphone input on the recording
// side of every mixer device is made the recorded source (or unmuted) and
// set to a fixed volume. Config.ini's "Controls"/"Mic" asks for it with "0"
// and the set-up writes "1" when it has run.

#include "platform/IniFile.h"
#include "sound/SoundServerImage.h"

class ServerMixer;
class TMyAudioMixer;

namespace MicSetup {

// The volume the set-up gives both channels, in the control's units.
constexpr int kMicVolume = 53000;

// True only when "Controls"/"Mic" is exactly "0" (a missing key reads "1").
bool Requested(const IniFile& config);
// The same test on the value read.
bool RequestedBy(const QString& micValue);

// Whether a source is a microphone, judged as a user reading the server's
// devices would: by its form factor when that names a kind of device
// ("microphone", "headset", "webcam" yes; "tv", "hifi", "speaker" no), else
// by the type of its active port ("Mic", "Headset" yes; "Line", "HDMI" no),
// else by its description naming a microphone ("Microphone", "Mic"). A
// laptop's built-in capture says "internal" and is told by its port.
// Monitors of outputs are never microphones.
bool IsMicrophone(const SoundServer::Device& source);

// The microphone to make the default input: the server's first microphone
// when its default source is no microphone; empty when the default is one,
// when there is none, or when the server names no default.
QByteArray MicrophoneForDefault(const SoundServer::Image& image);

// Makes MicrophoneForDefault the server's default input, if any. False
// only when the server refused.
bool PreferMicrophone(ServerMixer& server);

// Walks every device of the mixer (it is left on the last one) and writes
// "Controls"/"Mic" = "1" in every case. Config.ini is read and written as a
// SettingsFile: when the file cannot take the "1", the value is kept for
// the run (and the user told once), so the set-up does not run again at
// the next activation. Over the sound server, a microphone then becomes
// the default input when the default is none (PreferMicrophone).
void BuscarMic(TMyAudioMixer& mixer, IniFile config);

// BuscarMic's two halves. SetUp walks the mixer and writes nothing to
// Config.ini; MarkDone writes the "1".
void SetUp(TMyAudioMixer& mixer);
void MarkDone(const IniFile& config);

// SetUp on the live sound server through a mixer of its own, so that it may
// run on a thread beside the window: the server's answers may take their
// time, and the window stays responsive meanwhile.
void SetUpLiveServer();

} // namespace MicSetup
