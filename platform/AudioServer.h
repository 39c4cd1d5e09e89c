#pragma once
// The sound server (PulseAudio, or PipeWire through its PulseAudio service)
// as the recorder's components need it: the microphone the user chose as the
// server's default source, and the default output.

#include <QAudioDevice>
#include <QByteArray>
#include <QList>

class QObject;

namespace AudioServer {

// What the server says about its devices right now.
struct Devices {
    bool answered = false;         // false: no server within the time allowed
    QByteArray defaultSource;      // "alsa_input...", "mic"
    QByteArray defaultSink;
    QList<QByteArray> sources;     // names, monitors included
    QList<QByteArray> sinks;
};

// Asks the server; gives up (answered == false) after timeoutMs.
Devices query(int timeoutMs = 1000);

// The name of the server's default source, or empty without a server.
QByteArray defaultSourceName(int timeoutMs = 1000);

// The capture device to record from: the server's default source. Qt's own
// default input is the first source in the server's list, not the default
// one, so the default source is looked up by name; when Qt does not list it,
// Qt's choice is taken. Only a device that the server has at this moment is
// returned: Qt 6.4 waits for ever on a stream opened on a device that has
// gone. Null when there is no server or no microphone.
QAudioDevice defaultInput();

// The device to play on: the server's default sink, under the same rules.
QAudioDevice defaultOutput();

// Deletes the audio streams (QAudioSource, QAudioSink) among the owner's
// children, those waiting for a deferred delete included. The owner calls
// it from its destructor, before it loses its own type: closing a stream
// runs the event loop for a moment, which must not reach an object half
// destroyed.
void deleteStreams(QObject* owner);

} // namespace AudioServer
