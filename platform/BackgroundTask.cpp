#include "BackgroundTask.h"

#include <QThread>

#include <utility>

BackgroundTask::BackgroundTask(QObject* parent) : QObject(parent) {}

BackgroundTask::~BackgroundTask() {
    if (!thread_)
        return;
    thread_->disconnect(this);
    thread_->wait();
    delete thread_;
}

bool BackgroundTask::start(std::function<void()> work, std::function<void()> followUp) {
    if (thread_)
        return false;
    thread_ = QThread::create(std::move(work));
    // QThread::finished comes from the worker: queued to this object's
    // thread, where the follow-up belongs.
    connect(
        thread_, &QThread::finished, this,
        [this, followUp = std::move(followUp)] {
            // Deleting the thread ends this connection: the follow-up is copied
            // out first.
            const std::function<void()> next = followUp;
            QThread* ended = std::exchange(thread_, nullptr);
            ended->wait();
            delete ended;
            if (next)
                next();
        },
        Qt::QueuedConnection);
    thread_->start();
    return true;
}
