#pragma once
// The sound server (PulseAudio, or PipeWire through its PulseAudio service)
// as the recorder's components need it: the microphone the user chose as the
// server's default source, and the default output.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace AudioServer {

// What the server says about its devices right now.
struct Devices {
    bool answered = false;    // false: no server within the time allowed
    QByteArray defaultSource; // "alsa_input...", "mic"
    QByteArray defaultSink;
    QList<QByteArray> sources;  // names, monitors included
    QList<QByteArray> monitors; // the sources that only echo a sink
    QList<QByteArray> sinks;
    QHash<QByteArray, QString> descriptions; // of sources and sinks, by name
};

// Asks the server; gives up (answered == false) after timeoutMs.
Devices query(int timeoutMs = 1000);

// Whether the server answered and has a source to record from that is not
// only the echo of a sink.
bool hasMicrophone(const Devices& devices);

// The name of the server's default source, or empty without a server.
QByteArray defaultSourceName(int timeoutMs = 1000);

// A device of the server, by name.
struct Device {
    QByteArray name;
    QString description;
    bool isNull() const { return name.isEmpty(); }
    const QByteArray& id() const { return name; }
};

// The source the user chose to record from (its server name); empty for the
// server's default. The recorder and the level meter follow it.
void setPreferredInput(const QByteArray& sourceName);
QByteArray preferredInput();

// The microphone to record from: the preferred source when the server has
// it now, else the server's default source unless that
// only echoes a sink (a monitor is no microphone), else the first source
// that is not a monitor. Asked anew at each call, so that a server or a
// microphone that appeared since is found. Null when there is no server or
// no microphone.
Device defaultInput();

// The device to play on: the server's default sink, else its first sink.
Device defaultOutput();

} // namespace AudioServer
