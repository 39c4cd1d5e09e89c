#include "audio/TakeJournalFile.h"
#include "files/SafeFile.h"
#include "sound/TakeJournal.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

const PcmFormat kFormat{1, 8000, 16};

QByteArray bytes(int size, char fill) { return QByteArray(size, fill); }

QStringList journalsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("take-*.wav")}, QDir::Files);
}

QByteArray journalSamples(const QString& path) {
    const auto contents = TakeJournalFile::Read(QFile::encodeName(path).toStdString());
    return contents ? QByteArray::fromStdString(contents->samples) : QByteArray("<none>");
}

// A journal left on disk by a run that is gone: nobody holds its lock.
QString leaveJournal(const QString& folder, const QString& name, const QByteArray& samples) {
    QDir().mkpath(folder);
    const QString path = folder + name;
    TakeJournalFile file(QFile::encodeName(path).toStdString(), {1, 8000, 16},
                         std::string_view(samples.constData(), static_cast<size_t>(samples.size())));
    return path;
}

class TakeJournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QStringLiteral("/state/parlora/"); }
};

TEST_F(TakeJournalTest, FollowsTheTakeFromFirstRecordingToItsEnd) {
    TakeJournal journal(folder());
    EXPECT_FALSE(journal.isActive());
    journal.prepare(kFormat, {});
    ASSERT_TRUE(journal.isProtected()) << journal.problemText().toStdString();
    const QString first = journal.path();
    EXPECT_TRUE(first.startsWith(folder()));
    journal.append(bytes(800, 'a'));
    journal.append(bytes(800, 'b'));
    journal.settle();
    EXPECT_EQ(journalSamples(first), bytes(800, 'a') + bytes(800, 'b'));

    // Rec after Stop: the same journal goes on.
    journal.prepare(kFormat, bytes(800, 'a') + bytes(800, 'b'));
    EXPECT_EQ(journal.path(), first);
    journal.append(bytes(400, 'c'));
    journal.settle();
    EXPECT_EQ(journalSamples(first).size(), 2000);

    // Recording where the journal does not hold the head (in the middle of
    // the take): a new journal holding the head replaces it, and the old one,
    // which holds the whole take, stays until the new one does too.
    const QByteArray head = bytes(1000, 'h');
    journal.prepare(kFormat, head);
    EXPECT_NE(journal.path(), first);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(journalSamples(journal.path()), head);

    // What followed the recording position comes back at the stop, however
    // long (more than the stage holds).
    journal.append(bytes(800, 'i'));
    const QByteArray rest = bytes(5 * 16000, 'r');
    journal.settle(rest);
    EXPECT_TRUE(journal.isProtected());
    EXPECT_EQ(journalSamples(journal.path()), head + bytes(800, 'i') + rest);
    EXPECT_FALSE(QFile::exists(first));

    journal.end();
    EXPECT_FALSE(journal.isActive());
    EXPECT_TRUE(journalsIn(folder()).isEmpty());
}

TEST_F(TakeJournalTest, LeftoversAreClaimedOnceAndNeverFromARunningProgram) {
    const QString dead = leaveJournal(folder(), QStringLiteral("take-dead.wav"), bytes(16000, 's'));
    const QString empty = leaveJournal(folder(), QStringLiteral("take-empty.wav"), {});
    const QString foreign = folder() + QStringLiteral("take-notes.wav");
    QFile notes(foreign);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a journal");
    notes.close();

    TakeJournal running(folder());
    running.prepare(kFormat, {});
    running.append(bytes(800, 'r'));

    TakeJournal starting(folder());
    QList<TakeJournal::Leftover> found = starting.claimLeftovers();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path, dead);
    EXPECT_EQ(found[0].samples, bytes(16000, 's'));
    EXPECT_EQ(found[0].lengthMs(), 1000);
    EXPECT_EQ(found[0].format, kFormat);
    EXPECT_TRUE(found[0].lastWritten.isValid());
    EXPECT_FALSE(QFile::exists(empty)) << "an empty journal has nothing to offer";
    EXPECT_TRUE(QFile::exists(foreign)) << "what is not a journal is left alone";

    // A third program starting meanwhile finds nothing: the one journal is
    // claimed, the other one is being written.
    TakeJournal third(folder());
    EXPECT_TRUE(third.claimLeftovers().isEmpty());

    starting.restore(found[0]);
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_EQ(journalSamples(starting.path()), bytes(16000, 's'));
    // Recording on after the restore appends to the restored take.
    starting.prepare(kFormat, bytes(16000, 's'));
    starting.append(bytes(800, 'n'));
    starting.settle();
    EXPECT_EQ(journalSamples(starting.path()).size(), 16800);
    found.clear();
    EXPECT_TRUE(third.claimLeftovers().isEmpty());
}

TEST_F(TakeJournalTest, DiscardedLeftoverIsGoneAndAReleasedOneIsOfferedAgain) {
    const QString first = leaveJournal(folder(), QStringLiteral("take-1.wav"), bytes(800, 'a'));
    const QString second = leaveJournal(folder(), QStringLiteral("take-2.wav"), bytes(800, 'b'));
    {
        TakeJournal journal(folder());
        const QList<TakeJournal::Leftover> found = journal.claimLeftovers();
        ASSERT_EQ(found.size(), 2);
        for (const auto& leftover : found)
            if (leftover.path == first)
                journal.discard(leftover);
    }
    EXPECT_FALSE(QFile::exists(first));
    TakeJournal later(folder());
    const QList<TakeJournal::Leftover> again = later.claimLeftovers();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].path, second);
}

// A run that ends without the take being saved or discarded leaves its
// journal for the next start.
TEST_F(TakeJournalTest, JournalOfARunThatEndedWithoutSavingIsALeftover) {
    {
        TakeJournal journal(folder());
        journal.prepare(kFormat, {});
        journal.append(bytes(1600, 'x'));
    }
    TakeJournal next(folder());
    const auto found = next.claimLeftovers();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].samples, bytes(1600, 'x'));
}

// Killed while recording in the middle of a take: the next start finds the
// whole take as it was before the recording, not only the part before the
// recording position.
TEST_F(TakeJournalTest, KillWhileRecordingInTheMiddleLeavesTheWholeEarlierTake) {
    const QByteArray take = bytes(16000 * 10, 't'); // 10 s
    {
        TakeJournal journal(folder());
        journal.prepare(kFormat, {});
        journal.append(take);
        journal.settle();
        journal.prepare(kFormat, take.left(16000 * 2)); // Rec at 2 s
        journal.append(bytes(16000, 'n'));
    } // gone without a stop, as in a kill
    TakeJournal next(folder());
    const QList<TakeJournal::Leftover> found = next.claimLeftovers();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].samples, take) << "the older journal, offered first, holds the whole take";
    EXPECT_EQ(found[1].samples.left(16000 * 2), take.left(16000 * 2));
}

// No journal of a take outlives the take: neither one that failed nor one
// that a newer journal replaced, whatever the disk did meanwhile.
TEST_F(TakeJournalTest, EndedTakeLeavesNoJournalBehind) {
    struct Case {
        const char* name;
        bool fullDiskAtFirst;
        bool fullDiskAtSecond;
        bool recordInTheMiddle;
    };
    const Case cases[] = {
        {"full disk at both recordings", true, true, false},
        {"full disk at the first recording only", true, false, false},
        {"full disk at the second recording only", false, true, false},
        {"recorded in the middle, then ended", false, false, true},
        {"recorded in the middle on a full disk", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString caseFolder = caseDir.path() + QStringLiteral("/parlora/");
        TakeJournal journal(caseFolder);
        auto record = [&](const QByteArray& head, bool fullDisk) {
            std::optional<FileSizeLimit> limit;
            if (fullDisk)
                limit.emplace(44 + 400);
            journal.prepare(kFormat, head);
            journal.append(bytes(1600, 'a'));
            journal.settle(c.recordInTheMiddle && !head.isEmpty() ? bytes(800, 'r') : QByteArray());
        };
        record({}, c.fullDiskAtFirst);
        record(c.recordInTheMiddle ? bytes(800, 'a') : bytes(1600, 'a'), c.fullDiskAtSecond);
        journal.end();
        EXPECT_TRUE(journalsIn(caseFolder).isEmpty()) << journalsIn(caseFolder).join(u' ').toStdString();
        TakeJournal next(caseFolder);
        EXPECT_TRUE(next.claimLeftovers().isEmpty());
    }
}

TEST_F(TakeJournalTest, FullDiskLeavesTheTakeUnprotectedUntilANewJournalCanBeWritten) {
    TakeJournal journal(folder());
    journal.prepare(kFormat, {});
    journal.append(bytes(800, 'a'));
    {
        FileSizeLimit limit(44 + 1000);
        journal.append(bytes(800, 'b'));
        journal.settle(); // the stage writes behind: its failure shows once it wrote
    }
    EXPECT_FALSE(journal.isProtected());
    EXPECT_TRUE(journal.problemText().contains(journal.path())) << journal.problemText().toStdString();
    journal.append(bytes(800, 'c')); // no crash, nothing more
    // The next recording tries again with a whole new journal.
    // The failed one stays until the new one holds the whole take.
    journal.prepare(kFormat, bytes(2400, 't'));
    EXPECT_TRUE(journal.isProtected());
    EXPECT_EQ(journalSamples(journal.path()), bytes(2400, 't'));
    EXPECT_EQ(journalsIn(folder()).size(), 2);
    journal.settle();
    EXPECT_EQ(journalsIn(folder()).size(), 1);
}

// The file system turns read-only under a running journal: the failure is
// injected at the file layer by swapping the journal's descriptor for a
// read-only one after its first append.
TEST_F(TakeJournalTest, JournalThatTurnsReadOnlyLeavesTheTakeUnprotected) {
    TakeJournal journal(folder());
    journal.prepare(kFormat, {});
    static std::string target;
    target = QFile::encodeName(journal.path()).toStdString();
    files::SetWriteHook([](files::WriteStage stage, const std::string& file) {
        if (stage != files::WriteStage::Wrote || file != target)
            return;
        const int readOnly = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        for (int fd = 3; fd < 1024; ++fd) {
            char link[4096];
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(self.c_str(), link, sizeof link);
            if (fd != readOnly && n > 0 && std::string(link, static_cast<size_t>(n)) == file &&
                (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
                ::dup2(readOnly, fd);
        }
        ::close(readOnly);
    });
    journal.append(bytes(800, 'a'));
    journal.append(bytes(800, 'b'));
    journal.settle();
    files::SetWriteHook(nullptr);
    EXPECT_FALSE(journal.isProtected());
    EXPECT_FALSE(journal.problemText().isEmpty());
}

// A disk that does not keep up: the stage holds ten seconds of audio,
// then the journal is marked incomplete instead of holding up the capture.
TEST_F(TakeJournalTest, StageThatOverflowsMarksTheJournalIncomplete) {
    static std::atomic<bool> diskStuck{true};
    diskStuck = true;
    TakeJournal journal(folder());
    journal.prepare(kFormat, {});
    files::SetWriteHook([](files::WriteStage stage, const std::string&) {
        while (stage == files::WriteStage::Wrote && diskStuck)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    int appended = 0;
    while (journal.isProtected() && appended < 400) { // 20 s of 50 ms buffers at most
        journal.append(bytes(800, 'a'));
        ++appended;
    }
    diskStuck = false;
    journal.settle();
    files::SetWriteHook(nullptr);
    EXPECT_FALSE(journal.isProtected());
    EXPECT_TRUE(journal.problemText().contains("incomplete")) << journal.problemText().toStdString();
    // Ten seconds fit; the first buffer may already be on its way to the disk.
    EXPECT_GE(appended, 200);
    EXPECT_LE(appended, 203);
    // What the journal holds is whole up to where it stopped.
    EXPECT_EQ(journalSamples(journal.path()), bytes(journalSamples(journal.path()).size(), 'a'));
    // The next recording starts a whole new journal.
    journal.prepare(kFormat, bytes(1600, 'h'));
    EXPECT_TRUE(journal.isProtected());
}

TEST_F(TakeJournalTest, FolderThatCannotBeMadeLeavesTheTakeUnprotected) {
    QFile blocker(dir.path() + QStringLiteral("/state"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    TakeJournal journal(folder());
    journal.prepare(kFormat, {});
    journal.append(bytes(800, 'a'));
    EXPECT_FALSE(journal.isProtected());
    EXPECT_TRUE(journal.problemText().contains(folder())) << journal.problemText().toStdString();
    EXPECT_TRUE(journal.claimLeftovers().isEmpty());
}

} // namespace
