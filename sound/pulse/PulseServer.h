#pragma once
// The sound server's devices through libpulse: reading its image, changing
// the volume, mute switch and active port of a sink or source, and hearing
// of its changes. Every request waits for the server no longer than the
// time given; without a server it gives up at once.

#include "sound/SoundServerImage.h"

#include <QObject>

#include <memory>
#include <optional>

namespace PulseServer {

constexpr int kDefaultTimeoutMs = 1000;

// The server's cards, sinks and sources; nothing when no server answers.
std::optional<SoundServer::Image> readImage(int timeoutMs = kDefaultTimeoutMs);

// Requests to the server, each waiting for its answer.
class Writer : public ServerWriter {
public:
    explicit Writer(int timeoutMs = kDefaultTimeoutMs) : timeoutMs_(timeoutMs) {}
    bool setVolumes(SoundServer::DeviceKind kind, const QByteArray& device, const QList<uint32_t>& volumes) override;
    bool setMute(SoundServer::DeviceKind kind, const QByteArray& device, bool mute) override;
    bool setPort(SoundServer::DeviceKind kind, const QByteArray& device, const QByteArray& port) override;
    bool setDefaultSource(const QByteArray& source) override;

private:
    int timeoutMs_;
};

// Hears the server's changes of sinks, sources and cards on a thread of
// its own and reports them on the thread that owns it. Without a server it
// reports nothing.
class Events : public QObject {
    Q_OBJECT
public:
    explicit Events(QObject* parent = nullptr);
    ~Events() override;
    bool listening() const;

    // The state shared with the server's thread.
    struct Listener;

signals:
    // controlOnly: only the state (volume, mute, port) changed; otherwise
    // the device came, went, or (for cards, index of the card) changed.
    void deviceChanged(SoundServer::DeviceKind kind, uint32_t index, bool controlOnly);
    void cardChanged(uint32_t index);

private:
    std::unique_ptr<Listener> listener_;
};

} // namespace PulseServer
