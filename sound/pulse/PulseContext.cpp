/*
 * Opens every libpulse context the same way, and wraps a blocking single-thread connection for
 * short requests. A Session turns its own main loop only from the constructor and wait(), so
 * callbacks run only there, and each turn is bounded by the deadline set at construction.
 */
#include "PulseContext.h"

#include <algorithm>

namespace PulseContext {

pa_context* open(pa_mainloop_api* api, const char* clientName, pa_context_notify_cb_t onState, void* userdata) {
    pa_context* context = pa_context_new(api, clientName);
    if (!context)
        return nullptr;
    if (onState)
        pa_context_set_state_callback(context, onState, userdata);
    // No autospawn: a missing server is reported, not started behind the
    // user's back.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        close(context);
        return nullptr;
    }
    return context;
}

void close(pa_context* context) {
    if (!context)
        return;
    // The state callback is cleared first so that disconnecting calls no callback whose userdata
    // may be gone.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

Session::Session(int timeoutMs) : deadline_(timeoutMs), loop_(pa_mainloop_new()) {
    if (!loop_)
        return;
    context_ = open(pa_mainloop_get_api(loop_), "Parlora", nullptr, nullptr);
    if (!context_)
        return;
    // A failed context or a passed deadline ends the loop early and leaves ready_ false.
    while (pa_context_get_state(context_) != PA_CONTEXT_READY)
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || !iterate())
            return;
    ready_ = true;
}

Session::~Session() {
    close(context_);
    if (loop_)
        pa_mainloop_free(loop_);
}

bool Session::wait(const std::vector<pa_operation*>& operations, const int& pending) {
    bool ok = std::all_of(operations.begin(), operations.end(), [](pa_operation* o) { return o != nullptr; });
    // pending is read by reference: the callbacks lower it while iterate() dispatches them.
    while (ok && pending > 0)
        ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && iterate();
    for (pa_operation* operation : operations) {
        if (!operation)
            continue;
        // Operations still running when the wait ends are cancelled so their callbacks, which
        // point at the caller's data, do not run later.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return ok;
}

bool Session::iterate() {
    const qint64 remainingMs = deadline_.remainingTime();
    if (remainingMs <= 0)
        return false;
    // pa_mainloop_prepare takes microseconds: 250 ms left becomes a poll of at most 250000
    // microseconds.
    return pa_mainloop_prepare(loop_, static_cast<int>(remainingMs * 1000)) >= 0 && pa_mainloop_poll(loop_) >= 0 &&
           pa_mainloop_dispatch(loop_) >= 0;
}

} // namespace PulseContext
