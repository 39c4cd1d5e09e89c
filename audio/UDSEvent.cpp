#include "audio/UDSEvent.h"

#include "audio/UDSObject.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <system_error>

// One thread's wait in WaitForAny: every event it waits on pokes it when
// signalled. Lock order: an event's mutex, then a waiter's, never the reverse.
struct TDSEventWaiter {
    std::mutex Mutex;
    std::condition_variable Woken;
    bool Poked = false;

    void Poke() {
        std::lock_guard lock(Mutex);
        Poked = true;
        Woken.notify_one();
    }
};

namespace {

// The system's lock primitives report refusals as system errors; the library
// reports them as its own exception.
template <typename Action>
void RaiseOnSystemError(Action action, const char* message = "") {
    try {
        action();
    } catch (const std::system_error&) {
        RaiseDSError(message);
    }
}

} // namespace

TDSEvent::TDSEvent() : TDSEvent(false) {}

TDSEvent::TDSEvent(bool manualReset) : FManualReset(manualReset) {}

TDSEvent::~TDSEvent() = default;

std::unique_ptr<TDSEvent> TDSEvent::CreateManualReset() { return std::unique_ptr<TDSEvent>(new TDSEvent(true)); }

void TDSEvent::Signal() {
    RaiseOnSystemError([this] {
        std::lock_guard lock(FMutex);
        FSignalled = true;
        for (TDSEventWaiter* waiter : FWaiters)
            waiter->Poke();
    });
}

void TDSEvent::ResetSignal() {
    RaiseOnSystemError([this] {
        std::lock_guard lock(FMutex);
        FSignalled = false;
    });
}

bool TDSEvent::IsSignalled() {
    std::lock_guard lock(FMutex);
    return FSignalled;
}

bool TDSEvent::TakeLocked() {
    if (!FSignalled)
        return false;
    if (!FManualReset)
        FSignalled = false;
    return true;
}

void TDSEvent::AddWaiter(TDSEventWaiter* waiter) {
    std::lock_guard lock(FMutex);
    FWaiters.push_back(waiter);
}

void TDSEvent::RemoveWaiter(TDSEventWaiter* waiter) {
    std::lock_guard lock(FMutex);
    FWaiters.erase(std::find(FWaiters.begin(), FWaiters.end(), waiter));
}

namespace {

// Holds the mutexes of several events at once, taken in address order (each
// once) so that two waits over overlapping lists cannot block each other.
class TDSAllEventsLocked {
public:
    explicit TDSAllEventsLocked(std::span<std::mutex* const> mutexes) {
        FCount = mutexes.size();
        std::copy(mutexes.begin(), mutexes.end(), FMutexes.begin());
        std::sort(FMutexes.begin(), FMutexes.begin() + FCount);
        FCount = std::size_t(std::unique(FMutexes.begin(), FMutexes.begin() + FCount) - FMutexes.begin());
        for (std::size_t i = 0; i < FCount; ++i) {
            FMutexes[i]->lock();
            FLocked = i + 1;
        }
    }
    ~TDSAllEventsLocked() {
        for (std::size_t i = FLocked; i > 0; --i)
            FMutexes[i - 1]->unlock();
    }
    TDSAllEventsLocked(const TDSAllEventsLocked&) = delete;
    TDSAllEventsLocked& operator=(const TDSAllEventsLocked&) = delete;

private:
    std::array<std::mutex*, HDSEvent::MaxWaitEvents> FMutexes{};
    std::size_t FCount = 0;
    std::size_t FLocked = 0;
};

} // namespace

// The look is one moment for all the events: scanned one by one, an event
// passed over just before it was signalled would lose to a higher one
// signalled after it (a FIFO's "data came" to its later "closed").
TDSEvent* HDSEvent::TakeFirstSignalled(std::span<TDSEvent* const> events) {
    std::array<std::mutex*, MaxWaitEvents> mutexes{};
    for (std::size_t i = 0; i < events.size(); ++i)
        mutexes[i] = &events[i]->FMutex;
    TDSAllEventsLocked locked(std::span<std::mutex* const>(mutexes.data(), events.size()));
    for (TDSEvent* event : events)
        if (event->TakeLocked())
            return event;
    return nullptr;
}

// Keeps a waiter registered with every event of one wait, on every path.
class TDSEventWaitRegistration {
public:
    TDSEventWaitRegistration(std::span<TDSEvent* const> events, TDSEventWaiter& waiter)
        : FEvents(events), FWaiter(waiter) {
        for (TDSEvent* event : FEvents) {
            event->AddWaiter(&FWaiter);
            ++FAdded;
        }
    }
    ~TDSEventWaitRegistration() {
        for (std::size_t i = 0; i < FAdded; ++i)
            FEvents[i]->RemoveWaiter(&FWaiter);
    }
    TDSEventWaitRegistration(const TDSEventWaitRegistration&) = delete;
    TDSEventWaitRegistration& operator=(const TDSEventWaitRegistration&) = delete;

private:
    std::span<TDSEvent* const> FEvents;
    TDSEventWaiter& FWaiter;
    std::size_t FAdded = 0;
};

TDSEvent& HDSEvent::WaitForAny(std::span<TDSEvent* const> events) {
    if (events.size() > MaxWaitEvents)
        RaiseDSError();
    static const char* const failed = "TDSEvent: wait for multiple failed";
    if (events.empty())
        RaiseDSError(failed);

    TDSEvent* result = nullptr;
    RaiseOnSystemError(
        [&] {
            // Most waits find an event signalled already.
            result = TakeFirstSignalled(events);
            if (result)
                return;
            TDSEventWaiter waiter;
            TDSEventWaitRegistration registration(events, waiter);
            for (;;) {
                // Cleared before the look, so that a signal given after the
                // look pokes the waiter and is not slept through.
                {
                    std::lock_guard lock(waiter.Mutex);
                    waiter.Poked = false;
                }
                result = TakeFirstSignalled(events);
                if (result)
                    return;
                std::unique_lock lock(waiter.Mutex);
                waiter.Woken.wait(lock, [&] { return waiter.Poked; });
            }
        },
        failed);
    return *result;
}
