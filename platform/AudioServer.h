#pragma once
// The sound server (PulseAudio, or PipeWire through its PulseAudio service)
// as the recorder's components need it: the microphone the user chose as the
// server's default source, and the default output.

#include <QAudioDevice>
#include <QByteArray>

class QObject;

namespace AudioServer {

// The name of the server's default source ("alsa_input...", "mic"), or an
// empty name when no server answers within timeoutMs.
QByteArray defaultSourceName(int timeoutMs = 1000);

// The capture device to record from: the server's default source. Qt's own
// default input is the first source in the server's list, not the default
// one, so the default source is looked up by name; when it cannot be found
// Qt's choice is taken. Null when there is no server or no microphone.
QAudioDevice defaultInput();

// The device to play on (the server's default sink). Null without a server.
QAudioDevice defaultOutput();

// Deletes the audio streams (QAudioSource, QAudioSink) among the owner's
// children, those waiting for a deferred delete included. The owner calls
// it from its destructor, before it loses its own type: closing a stream
// runs the event loop for a moment, which must not reach an object half
// destroyed.
void deleteStreams(QObject* owner);

} // namespace AudioServer
