#pragma once
// Short sounds that play without waiting: a WAVE file on the default output
// (the beep before recording), and the toolkit's system beep.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QAudioSink;
class QBuffer;
class QTimer;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Starts playing a PCM WAVE file and returns at once. A sound still
    // playing is cut off. Returns false when the file cannot be read or no
    // output is available; nothing plays then.
    bool play(const QString& waveFile);
    bool isPlaying() const { return sink_ != nullptr; }

    // The system's default beep.
    static void systemBeep();

signals:
    // The sound has played to its end.
    void finished();

private:
    void onStateChanged(int state);
    void release();

    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
    qint64 durationMs_ = 0;
    // The sink is done when the server has the last bytes, before they are
    // heard; closing it then would cut off the end of the sound.
    QElapsedTimer clock_;
    QTimer* endTimer_ = nullptr;
};
