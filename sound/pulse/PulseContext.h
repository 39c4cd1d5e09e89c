#pragma once
// The one way this program connects to the sound server. Every libpulse
// client of ours (the device reader and writer, the change reports, the
// capture and playback streams) starts its connection here, so they all
// connect alike: under the program's name, and never starting a server
// behind the user's back.
//
// Only sound/pulse/ includes this header: it speaks libpulse.

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <vector>

namespace PulseContext {

// A new context on the given main loop that has begun to connect; its
// state reports go to onState. Null when libpulse cannot even begin (no
// server address, out of memory): the caller reports no server.
pa_context* open(pa_mainloop_api* api, const char* clientName, pa_context_notify_cb_t onState, void* userdata);

// Disconnects and releases a context from open(); null is fine.
void close(pa_context* context);

// A connection for a few requests from one thread, each waited for
// within one deadline that starts at construction. Nothing else waits on
// the server: without a server the wait ends at once, with a server that
// does not answer it ends at the deadline.
class Session {
public:
    explicit Session(int timeoutMs);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connected, and the deadline has not passed.
    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Waits until every operation has answered (pending reaches 0), then
    // lets go of them; false when one could not be sent, the server fails,
    // or the deadline passes first.
    bool wait(const std::vector<pa_operation*>& operations, const int& pending);

private:
    // One turn of the main loop that waits no longer than the deadline.
    bool iterate();

    QDeadlineTimer deadline_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

} // namespace PulseContext
