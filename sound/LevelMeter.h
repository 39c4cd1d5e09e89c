#pragma once
// The live level meter: listens to the microphone on its own (8000 Hz,
// 16-bit, mono), independently of the recording device, and reports for
// every 50 ms buffer the buffer's highest sample value as a whole percentage
// of the largest positive sample value. Levels arrive on the thread that
// owns the meter, through the event loop.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

class PulseStream;

class LevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kBufferMs = 50;
    static constexpr int kBufferBytes = kSampleRate * kBufferMs / 1000 * 2;

    explicit LevelMeter(QObject* parent = nullptr);
    ~LevelMeter() override;

    // Switches the meter on or off. Without a sound server or a microphone
    // it stays off and reports nothing; switched on again later, it finds
    // a server or microphone that has appeared meanwhile.
    void setActive(bool active);
    bool isActive() const;

    // The level of one buffer of 16-bit little-endian samples: the highest
    // sample value as a whole percentage (0..100) of 32767; a buffer with no
    // positive sample is 0.
    static int peakPercent(QByteArrayView samples);

signals:
    void level(int percent);

private:
    void readBuffers();
    void stopCapture();

    PulseStream* stream_;
    QByteArray pending_;
};
