#pragma once
// Starts a program without a shell, with an argument list, its output not
// shown, and waits for it without a time limit (the user asked for the
// work and waits for it; the window stays painted meanwhile).

#include <QString>
#include <QStringList>

namespace ProcessRunner {

// Returns false when the program could not be started. The exit code is
// not examined: what the program made (or did not make) tells.
bool runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory);

// Starts a program found on PATH and does not wait for it (a window the
// user works in on its own). False when no such program exists or it could
// not be started.
bool startDetached(const QString& program, const QStringList& arguments);

// Whether a program of that name is on PATH.
bool onPath(const QString& program);

} // namespace ProcessRunner
