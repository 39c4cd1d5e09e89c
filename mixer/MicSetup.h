#pragma once
// The one-time microphone set-up: every microphone input on the recording
// side of every mixer device is made the recorded source (or unmuted) and
// set to a fixed volume. Config.ini's "Controls"/"Mic" asks for it with "0"
// and the set-up writes "1" when it has run.

#include "platform/IniFile.h"

class TMyAudioMixer;

namespace MicSetup {

// The volume the set-up gives both channels, in the control's units.
constexpr int kMicVolume = 53000;

// True only when "Controls"/"Mic" is exactly "0" (a missing key reads "1").
bool Requested(const IniFile& config);
// The same test on the value read.
bool RequestedBy(const QString& micValue);

// Walks every device of the mixer (it is left on the last one) and writes
// "Controls"/"Mic" = "1" in every case. Config.ini is read and written as a
// SettingsFile: when the file cannot take the "1", the value is kept for
// the run (and the user told once), so the set-up does not run again at
// the next activation.
void BuscarMic(TMyAudioMixer& mixer, IniFile config);

} // namespace MicSetup
