#pragma once
// The ends of mail clients that were still running when their hand-over's
// grace time ended. Such a client had the message, but may still fail
// with it: it shows an error and quits (a profile in use, a client that
// cannot reach its own running instance). Its end with an error is told
// here, so that the window can tell the user and keep the take unsent.

#include "ClientLauncher.h"

#include <QObject>

namespace MailHandover {

class LateOutcomes : public QObject {
    Q_OBJECT
public:
    // The one watcher of the program: it lives on the main thread.
    static LateOutcomes& instance();

    // Takes over the watch's descriptor and process.
    void watch(const LateWatch& watch);
    int watching() const { return watching_; }

signals:
    // A client that took a message has ended with an error.
    void clientFailed();

private:
    int watching_ = 0;
};

} // namespace MailHandover
