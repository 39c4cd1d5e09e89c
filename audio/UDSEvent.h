#pragma once
// Events for the thread stages: a signalled/unsignalled flag that threads
// wait on, auto-reset (a successful wait takes the signal) or manual-reset
// (the signal stays until reset), and a wait for the first of several.

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct TDSEventWaiter;
class TDSEventWaitRegistration;

class TDSEvent {
public:
    // An auto-reset event, unsignalled.
    TDSEvent();
    ~TDSEvent();
    TDSEvent(const TDSEvent&) = delete;
    TDSEvent& operator=(const TDSEvent&) = delete;

    // A manual-reset event, unsignalled.
    static std::unique_ptr<TDSEvent> CreateManualReset();

    void Signal();
    void ResetSignal();
    // A look at the state that takes nothing, for checks and tests.
    bool IsSignalled();

private:
    friend class HDSEvent;
    friend class TDSEventWaitRegistration;
    explicit TDSEvent(bool manualReset);

    // Takes the signal when there is one (an auto-reset event is reset);
    // the caller holds FMutex.
    bool TakeLocked();
    void AddWaiter(TDSEventWaiter* waiter);
    void RemoveWaiter(TDSEventWaiter* waiter);

    std::mutex FMutex;
    const bool FManualReset;
    bool FSignalled = false;
    // Threads inside HDSEvent::WaitForAny that wait on this event among others.
    std::vector<TDSEventWaiter*> FWaiters;
};

class HDSEvent {
public:
    HDSEvent() = delete;

    // The most events one wait takes.
    static constexpr std::size_t MaxWaitEvents = 64;

    // Waits without time limit until one of the events is signalled and
    // returns it, taking its signal; of several signalled ones the one with
    // the lowest index. More than MaxWaitEvents raises; an empty list or a
    // wait the system refuses raises "TDSEvent: wait for multiple failed".
    static TDSEvent& WaitForAny(std::span<TDSEvent* const> events);

private:
    // Of the events signalled at one moment, takes the signal of the one
    // with the lowest index.
    static TDSEvent* TakeFirstSignalled(std::span<TDSEvent* const> events);
};
