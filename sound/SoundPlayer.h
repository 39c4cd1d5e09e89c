#pragma once
// Short sounds that play without waiting: a WAVE file on the default output
// (the beep before recording), and the toolkit's system beep.

#include <QObject>
#include <QString>

class PulseStream;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Starts playing a PCM WAVE file and returns at once. A sound still
    // playing is cut off. Returns false when the file cannot be read or no
    // output is available; nothing plays then.
    bool play(const QString& waveFile);
    bool isPlaying() const;

    // The system's default beep.
    static void systemBeep();

signals:
    // The sound has played to its end.
    void finished();

private:
    PulseStream* stream_;
};
