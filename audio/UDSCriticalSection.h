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
