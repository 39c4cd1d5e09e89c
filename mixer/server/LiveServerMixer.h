#pragma once
// The mixer service on the live sound server, with its change reports.

#include "ServerMixer.h"
#include "sound/pulse/PulseServer.h"

class LiveServerMixer : public ServerMixer {
    Q_OBJECT
public:
    explicit LiveServerMixer(QObject* parent = nullptr);

private:
    PulseServer::Writer writer_;
    PulseServer::Events* events_;
};
