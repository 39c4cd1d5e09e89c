#pragma once
// Kills a process at a chosen moment of a file write: the work runs in a
// child process whose write hook (files/SafeFile.h), at the chosen stage,
// tells the parent which file it is writing and then waits to be killed.
// So a test knows that the kill landed inside the write, not before or
// after it.

#include "files/SafeFile.h"

#include <csignal>
#include <functional>
#include <string>
#include <utility>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kill_inside_write {

struct Moment {
    Moment(files::WriteStage stage, int occurrence = 1, std::string targetEndsWith = {})
        : stage(stage), occurrence(occurrence), targetEndsWith(std::move(targetEndsWith)) {}
    files::WriteStage stage;
    int occurrence;             // the n-th time a write reaches the stage
    std::string targetEndsWith; // only writes of such a file count ("" for any)
};

struct Outcome {
    bool landed = false; // the child reached the moment and was killed there
    std::string target;  // the file it was writing then
};

namespace detail {
inline Moment wanted{files::WriteStage::Created};
inline int seen = 0;
inline int reportFd = -1;

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline void Hook(files::WriteStage stage, const std::string& target) {
    if (stage != wanted.stage || !EndsWith(target, wanted.targetEndsWith) || ++seen != wanted.occurrence)
        return;
    (void)!::write(reportFd, target.data(), target.size());
    for (;;)
        ::pause();
}
} // namespace detail

// Runs work in a child process and kills it (SIGKILL) at the moment. When
// the work ends without reaching it, the outcome says it did not land.
inline Outcome KillAt(const Moment& moment, const std::function<void()>& work) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(report[0]);
        detail::wanted = moment;
        detail::reportFd = report[1];
        files::SetWriteHook(detail::Hook);
        work();
        ::_exit(0);
    }
    ::close(report[1]);
    Outcome outcome;
    pollfd ready{report[0], POLLIN, 0};
    char buffer[4096];
    if (::poll(&ready, 1, 120000) == 1) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n > 0)
            outcome.target.assign(buffer, static_cast<size_t>(n));
    }
    ::close(report[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.landed = !outcome.target.empty() && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return outcome;
}

} // namespace kill_inside_write
