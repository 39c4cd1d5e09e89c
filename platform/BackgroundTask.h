#pragma once
// Runs one piece of work that may wait (on the sound server, say) on a
// thread of its own, so that the window stays responsive, and runs what
// follows from it on the owner's thread. One piece at a time: a start while
// one runs is refused, so a repeated event (each activation of a window)
// never queues up the same work twice.
//
// The work must not touch the owner's objects; it hands its result to the
// follow-up through state the two share (a shared_ptr, say). Destroying the
// task waits for running work, and then drops its follow-up.

#include <QObject>

#include <functional>

class QThread;

class BackgroundTask : public QObject {
    Q_OBJECT
public:
    explicit BackgroundTask(QObject* parent = nullptr);
    ~BackgroundTask() override;

    bool start(std::function<void()> work, std::function<void()> followUp);
    bool running() const { return thread_ != nullptr; }

private:
    QThread* thread_ = nullptr;
};
