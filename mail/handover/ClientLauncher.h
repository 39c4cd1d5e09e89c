#pragma once
// Starting a mail client and learning whether it took the message.

#include <QString>
#include <QStringList>

namespace MailHandover {

enum class LaunchOutcome { NotStarted, ArgumentsTooLarge, Running, ExitedOk, ExitedWithFailure };
// Starts a program from an argument list (no shell), detached from this
// process, and watches it for up to graceMs: a client that ends within that
// time has handed the message to a running instance (or failed); one that
// is still running has opened its window.
LaunchOutcome launch(const QString& program, const QStringList& arguments, int graceMs);

} // namespace MailHandover
