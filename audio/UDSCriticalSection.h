#pragma once
// A recursive lock: the one operating-system object of the core library.

#include <mutex>

class TDSCriticalSection {
public:
    TDSCriticalSection() = default;
    TDSCriticalSection(const TDSCriticalSection&) = delete;
    TDSCriticalSection& operator=(const TDSCriticalSection&) = delete;

    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }

private:
    std::recursive_mutex FMutex;
};

// Holds a critical section for one scope, released on every path.
class TDSCriticalSectionLock {
public:
    explicit TDSCriticalSectionLock(TDSCriticalSection& section) : FSection(section) { FSection.Enter(); }
    ~TDSCriticalSectionLock() { FSection.Leave(); }
    TDSCriticalSectionLock(const TDSCriticalSectionLock&) = delete;
    TDSCriticalSectionLock& operator=(const TDSCriticalSectionLock&) = delete;

private:
    TDSCriticalSection& FSection;
};
