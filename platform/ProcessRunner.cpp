/*
 * Wraps QProcess to run a program from an argument list, either waited for inside a local event
 * loop or started detached, with a null standard input in both cases.
 */
#include "ProcessRunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

namespace ProcessRunner {

bool runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // All three streams go to the null device, so the child cannot wait on a terminal or fill a
    // pipe nobody reads.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // Repaints and timers go on while the encoder runs; user input waits.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The state is checked after connecting, so a program that has already ended does not leave
    // the loop waiting for a finished signal.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool onPath(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

bool startDetached(const QString& program, const QStringList& arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return false;
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace ProcessRunner
