#pragma once
// Starting a mail client and learning whether it took the message.

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace MailHandover {

enum class LaunchOutcome { NotStarted, ArgumentsTooLarge, Running, ExitedOk, ExitedWithFailure };

// How to learn the end of a client that was still running when the grace
// time ended: `fd` yields one byte, its LaunchOutcome (ExitedOk or
// ExitedWithFailure), when the client ends; then `watcher`, the process
// that waited for it, has ended too and is reaped with waitpid. Both belong
// to whoever asked for the watch (LateOutcomes takes them over).
struct LateWatch {
    int fd = -1;
    pid_t watcher = -1;
};

// Starts a program from an argument list (no shell), detached from this
// process, and watches it for up to graceMs: a client that ends within that
// time has handed the message to a running instance (or failed); one that
// is still running has opened its window. With `late`, a client still
// running then is watched on until it ends (see LateWatch); the watch is
// filled in only for the outcome Running.
LaunchOutcome launch(const QString& program, const QStringList& arguments, int graceMs, LateWatch* late = nullptr);

} // namespace MailHandover
