// The take journal under a long recording: feeds MINUTES of 8000 Hz 16-bit
// mono audio (60 by default) through the journal the way the recorder does,
// one 50 ms buffer at a time, SPEED times faster than real time (10 by
// default), into a journal in FOLDER (a new folder under /tmp by default,
// removed afterwards).
//
//   bench_journal [MINUTES] [SPEED] [FOLDER]
//
// The journal's stage is sized for the same wall-clock time as in a real
// recording (SPEED times its audio), so that the disk's pauses count as
// they would. Reports how long the producing side took per buffer (it must
// never wait as long as one 50 ms buffer) and whether it ever blocked inside
// append (a voluntary context switch) rather than being preempted by a
// loaded machine, the process's resident memory while the journal grows (it
// must stay flat), whether the journal kept up, and the processor time per
// second of audio.
#include "sound/AudioWave.h"
#include "sound/TakeJournal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The calling thread's context switches: voluntary ones are waits (a
// lock, the disk), involuntary ones the scheduler handing the processor to
// another process.
struct Switches {
    long voluntary = 0, involuntary = 0;
};
Switches threadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// One 50 ms buffer of a tone, so the journal holds audio, not zeros that a
// file system might treat differently.
QByteArray buffer(const PcmFormat& format, int index) {
    const int frames = int(format.sampleRate / 20);
    QByteArray out(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto s =
            static_cast<qint16>(6000 * std::sin(2 * M_PI * 440 * double(index * frames + i) / format.sampleRate));
        out[2 * i] = char(s & 0xff);
        out[2 * i + 1] = char((s >> 8) & 0xff);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const int speed = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/parlora-bench-journal-XXXXXX"));
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();
    const PcmFormat format{1, 8000, 16};
    const int buffers = minutes * 60 * 20;
    const auto period = std::chrono::microseconds(50000 / speed);

    // The stage holds as much wall-clock time as in a real recording: at
    // ten times real time that is ten times the audio.
    TakeJournal journal(folder, TakeJournal::kDefaultStageMs * speed);
    journal.prepare(format, {});
    std::vector<QByteArray> pattern;
    for (int i = 0; i < 20; ++i)
        pattern.push_back(buffer(format, i)); // a whole second of the tone repeats

    std::vector<double> waitsMs;
    waitsMs.reserve(size_t(buffers));
    std::vector<long> memoryKiB;
    long waitedInAppend = 0, preemptedInAppend = 0;
    const double cpuBefore = processorSeconds();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < buffers && journal.isProtected(); ++i) {
        std::this_thread::sleep_until(start + period * i);
        const Switches switchesBefore = threadSwitches();
        const Clock::time_point before = Clock::now();
        journal.append(pattern[size_t(i % 20)]);
        waitsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        const Switches switchesAfter = threadSwitches();
        // The two readings themselves never wait.
        waitedInAppend += switchesAfter.voluntary - switchesBefore.voluntary;
        preemptedInAppend += switchesAfter.involuntary - switchesBefore.involuntary;
        if (i % (20 * 60) == 0)
            memoryKiB.push_back(residentKiB());
    }
    const double feedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const Clock::time_point settleStart = Clock::now();
    journal.settle();
    const double settleMs = std::chrono::duration<double, std::milli>(Clock::now() - settleStart).count();
    const double cpu = processorSeconds() - cpuBefore;
    const bool kept = journal.isProtected();
    const qint64 fileBytes = QFile(journal.path()).size();
    journal.end();

    std::vector<double> sorted = waitsMs;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) {
        return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    };
    const double audioSeconds = double(waitsMs.size()) / 20;
    std::printf("audio fed: %.0f s (%d min asked) at %dx real time in %.1f s; journal kept up: %s; file %lld bytes\n",
                audioSeconds, minutes, speed, feedSeconds, kept ? "yes" : "NO", static_cast<long long>(fileBytes));
    std::printf("producer wait per 50 ms buffer: median %.4f ms, 99.9%% %.4f ms, max %.3f ms (limit 50 ms: %s)\n",
                percentile(0.5), percentile(0.999), sorted.empty() ? 0 : sorted.back(),
                !sorted.empty() && sorted.back() < 50 ? "kept" : "EXCEEDED");
    std::printf("appends that blocked (voluntary context switches inside append): %ld; appends preempted by the "
                "scheduler: %ld; load average at the end: %s\n",
                waitedInAppend, preemptedInAppend, loadAverage().c_str());
    if (!memoryKiB.empty()) {
        const auto [low, high] =
            std::minmax_element(memoryKiB.begin() + (memoryKiB.size() > 1 ? 1 : 0), memoryKiB.end());
        std::printf(
            "resident memory once a minute of audio: first %ld KiB, lowest %ld KiB, highest %ld KiB, last %ld KiB\n",
            memoryKiB.front(), *low, *high, memoryKiB.back());
    }
    std::printf("processor time: %.3f s for %.0f s of audio = %.1f us per second of audio; final settle %.1f ms\n", cpu,
                audioSeconds, audioSeconds > 0 ? cpu / audioSeconds * 1e6 : 0, settleMs);
    // The producer must never wait: a wait is a blocking switch inside
    // append. A long append without one is the machine's load, reported
    // above, not the journal's doing.
    return kept && waitedInAppend == 0 ? 0 : 1;
}
