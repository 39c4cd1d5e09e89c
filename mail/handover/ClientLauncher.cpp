#include "ClientLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MailHandover {
namespace {

// Between fork and exec only async-signal-safe calls are made.

void writeOutcome(int fd, LaunchOutcome outcome) {
    const char byte = static_cast<char>(outcome);
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// After the grace time: waits for the client's end and reports it on
// lateFd. Nobody may read it any more (the program ended): the write then
// ends this process, and the client is adopted by the system.
[[noreturn]] void reportLateEnd(pid_t client, int lateFd) {
    signal(SIGPIPE, SIG_DFL);
    int status = 0;
    while (waitpid(client, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    writeOutcome(lateFd, ok ? LaunchOutcome::ExitedOk : LaunchOutcome::ExitedWithFailure);
    _exit(0);
}

// Runs in the middle process: starts the client in its own session and
// reports how it fared within the grace time. Without lateFd the client
// outlives this process and is adopted by the system; with it, this
// process stays to report the client's end (reportLateEnd).
[[noreturn]] void watchClient(char* const argv[], int statusFd, int lateFd, int graceMs) {
    setsid();
    // The client is waited for here, whatever this process did with child signals.
    signal(SIGCHLD, SIG_DFL);
    int execError[2];
    if (pipe2(execError, O_CLOEXEC) != 0) {
        writeOutcome(statusFd, LaunchOutcome::NotStarted);
        _exit(0);
    }
    const pid_t client = fork();
    if (client < 0) {
        writeOutcome(statusFd, LaunchOutcome::NotStarted);
        _exit(0);
    }
    if (client == 0) {
        close(execError[0]);
        close(statusFd);
        if (lateFd >= 0)
            close(lateFd);
        // The client starts with default signal handling and nothing blocked,
        // as if the desktop had started it.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int nullInput = open("/dev/null", O_RDONLY);
        if (nullInput >= 0) {
            dup2(nullInput, STDIN_FILENO);
            close(nullInput);
        }
        execv(argv[0], argv);
        const int error = errno;
        while (write(execError[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    close(execError[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(execError[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(execError[0]);
    int status = 0;
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(client, &status, 0) < 0 && errno == EINTR) {
        }
        // A message longer than the system allows on a command line.
        writeOutcome(statusFd, error == E2BIG ? LaunchOutcome::ArgumentsTooLarge : LaunchOutcome::NotStarted);
        _exit(0);
    }
    const long long deadline = nowMs() + graceMs;
    for (;;) {
        const pid_t done = waitpid(client, &status, WNOHANG);
        if (done == client) {
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            writeOutcome(statusFd, ok ? LaunchOutcome::ExitedOk : LaunchOutcome::ExitedWithFailure);
            _exit(0);
        }
        if (done < 0 && errno != EINTR) {
            writeOutcome(statusFd, LaunchOutcome::Running);
            _exit(0);
        }
        if (nowMs() >= deadline) {
            writeOutcome(statusFd, LaunchOutcome::Running);
            if (lateFd < 0)
                _exit(0);
            close(statusFd);
            reportLateEnd(client, lateFd);
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

LaunchOutcome launch(const QString& program, const QStringList& arguments, int graceMs, LateWatch* late) {
    const QString executable = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || !QFileInfo(executable).isExecutable() || QFileInfo(executable).isDir())
        return LaunchOutcome::NotStarted;

    // Everything the child needs is prepared before the fork.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(QFileInfo(executable).absoluteFilePath()));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return LaunchOutcome::NotStarted;
    int lateEnd[2] = {-1, -1};
    if (late && pipe2(lateEnd, O_CLOEXEC) != 0)
        late = nullptr;
    const pid_t middle = fork();
    if (middle < 0) {
        for (int fd : {status[0], status[1], lateEnd[0], lateEnd[1]})
            if (fd >= 0)
                close(fd);
        return LaunchOutcome::NotStarted;
    }
    if (middle == 0) {
        close(status[0]);
        if (lateEnd[0] >= 0)
            close(lateEnd[0]);
        watchClient(argv.data(), status[1], lateEnd[1], graceMs);
    }
    close(status[1]);
    if (lateEnd[1] >= 0)
        close(lateEnd[1]);
    char outcome = 0;
    ssize_t got;
    do {
        got = read(status[0], &outcome, 1);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    const auto result = got == 1 ? static_cast<LaunchOutcome>(outcome) : LaunchOutcome::NotStarted;
    // The watch goes on in the middle process, which is reaped when it
    // reports.
    if (late && result == LaunchOutcome::Running) {
        *late = LateWatch{lateEnd[0], middle};
        return result;
    }
    if (lateEnd[0] >= 0)
        close(lateEnd[0]);
    int middleStatus = 0;
    while (waitpid(middle, &middleStatus, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace MailHandover
