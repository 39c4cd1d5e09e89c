/*
 * Watches the report pipes of launches whose client was still running when its grace time ended.
 * When a pipe becomes readable, it reads one outcome byte, closes the pipe and reaps the watcher
 * process. It emits clientFailed only for a report of failure. watching counts the pipes still
 * open.
 */
#include "LateOutcomes.h"

#include <QSocketNotifier>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace MailHandover {

LateOutcomes& LateOutcomes::instance() {
    static LateOutcomes outcomes;
    return outcomes;
}

void LateOutcomes::watch(const LateWatch& watch) {
    if (watch.fd < 0)
        return;
    ++watching_;
    auto* notifier = new QSocketNotifier(watch.fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, watch] {
        // Disabled at once so the notifier cannot fire again for a descriptor that is about to be
        // closed before deleteLater removes it.
        notifier->setEnabled(false);
        char outcome = 0;
        ssize_t got;
        do {
            got = ::read(watch.fd, &outcome, 1);
        } while (got < 0 && errno == EINTR);
        ::close(watch.fd);
        // The watcher ends right after its report (or without one, when it
        // could not wait for the client).
        int status = 0;
        // Reaping the watcher keeps it from lingering as a zombie process.
        while (::waitpid(watch.watcher, &status, 0) < 0 && errno == EINTR) {
        }
        notifier->deleteLater();
        --watching_;
        // A read of zero bytes (the watcher ended without a report) emits nothing.
        if (got == 1 && static_cast<LaunchOutcome>(outcome) == LaunchOutcome::ExitedWithFailure)
            emit clientFailed();
    });
}

} // namespace MailHandover
