// The safe-file library: the modes new and replaced files get, links written
// through, refused targets, kills inside a write, and growing files.

#include "files/SafeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/KillInsideWrite.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using files::WriteStage;

namespace {

// Keeps the permission bits together with setuid, setgid and sticky, following links. A path that
// cannot be stat'ed reads as mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the process's umask for as long as it lives.
class Umask {
public:
    // umask returns the old mask, which is kept so the destructor can put it back when the object
    // leaves scope.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The names of a folder that a user sees (no hidden ones).
std::set<std::string> VisibleNames(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& name : dir.names())
        if (name.front() != '.')
            names.insert(name);
    return names;
}

struct ModeCase {
    const char* name;
    mode_t umask;
    int existingMode; // -1: no file before the write
    // The permission bits the target must have after the write.
    mode_t expected;
};

class SafeFileModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SafeFileModes, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
    const ModeCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.path("Config.ini");
    if (c.existingMode >= 0) {
        dir.write("Config.ini", "old");
        ::chmod(target.c_str(), static_cast<mode_t>(c.existingMode));
    }
    // The mask is set after the old file exists, so only ReplaceFile runs under it. A new file
    // gets 0666 masked, for example 0666 & ~022 = 0644, while an existing file keeps its own mode.
    Umask mask(c.umask);
    files::Failure problem;
    ASSERT_TRUE(files::ReplaceFile(target, "new", &problem)) << problem.Text();
    EXPECT_EQ(ModeOf(target), c.expected);
    EXPECT_EQ(dir.read("Config.ini"), "new");
    // Only the target remains; no temporary file is left beside it.
    EXPECT_EQ(dir.names(), std::set<std::string>{"Config.ini"});
}

// The lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, SafeFileModes,
                         ::testing::Values(ModeCase{"NewUnderUmask077", 077, -1, 0600},
                                           ModeCase{"NewUnderUmask022", 022, -1, 0644},
                                           ModeCase{"NewUnderUmask002", 002, -1, 0664},
                                           ModeCase{"Existing0600StaysUnderUmask022", 022, 0600, 0600},
                                           ModeCase{"Existing0664StaysUnderUmask077", 077, 0664, 0664}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileLinks, AWriteThroughALinkKeepsTheLinkAndChangesItsTarget) {
    TempDir dir;
    fs::create_directory(dir.path("real"));
    dir.write("real/Config.ini", "[PRL]\nUserLanguage=English.ini\n");
    struct Case {
        const char* link;
        std::string pointsTo;
    };
    const Case cases[] = {{"relative.ini", "real/Config.ini"},
                          {"absolute.ini", dir.path("real/Config.ini")},
                          {"twice.ini", "relative.ini"}};
    for (const Case& c : cases) {
        // Links are made in case order, so "twice.ini" points to "relative.ini", created in the
        // first pass, and so reaches the real file through two links.
        fs::create_symlink(c.pointsTo, dir.path(c.link));
        const std::string content = std::string("written through ") + c.link;
        ASSERT_TRUE(files::ReplaceFile(dir.path(c.link), content)) << c.link;
        // The link itself is still a link, so the write replaced the file it points to, not the
        // link.
        EXPECT_TRUE(fs::is_symlink(dir.path(c.link))) << c.link;
        EXPECT_EQ(dir.read("real/Config.ini"), content) << c.link;
    }
    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("real/later.ini", dir.path("dangling.ini"));
    ASSERT_TRUE(files::ReplaceFile(dir.path("dangling.ini"), "created"));
    EXPECT_TRUE(fs::is_symlink(dir.path("dangling.ini")));
    EXPECT_EQ(dir.read("real/later.ini"), "created");
}

TEST(SafeFileRefusals, TargetsThatMayNotBeReplacedStayAsTheyWere) {
    TempDir dir;
    dir.write("locked.wav", "old take");
    ::chmod(dir.path("locked.wav").c_str(), 0444);
    fs::create_directory(dir.path("folder.wav"));
    ASSERT_EQ(::mkfifo(dir.path("pipe.wav").c_str(), 0644), 0);
    struct Case {
        const char* name;
        const char* reason;
    };
    // Decided by the mode bits: the read-only file is refused for root too.
    const Case cases[] = {{"locked.wav", "The file is read-only."},
                          {"folder.wav", "Is a directory"},
                          {"pipe.wav", "It is not a regular file."}};
    for (const Case& c : cases) {
        files::Failure problem;
        EXPECT_FALSE(files::ReplaceFile(dir.path(c.name), "new", &problem)) << c.name;
        // The message is the quoted path followed by a reason: the system's error text for the
        // folder, the library's own sentence for the other two.
        EXPECT_EQ(problem.Text(), "Cannot replace file \"" + dir.path(c.name) + "\". " + c.reason);
        // Opening a GrowingFile on the same path must be refused with exactly the same text.
        files::GrowingFile growing(dir.path(c.name), "header");
        EXPECT_FALSE(growing.IsOpen()) << c.name;
        EXPECT_EQ(growing.Problem().Text(), problem.Text());
    }
    EXPECT_EQ(dir.read("locked.wav"), "old take");
    EXPECT_EQ(ModeOf(dir.path("locked.wav")), 0444u);
    EXPECT_TRUE(fs::is_directory(dir.path("folder.wav")));
    // No temporary file is left beside any refused target.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"folder.wav", "locked.wav", "pipe.wav"}));
}

TEST(SafeFileFailures, AShortWriteKeepsTheOldFileAndLeavesNothing) {
    TempDir dir;
    dir.write("message.wav", "old message");
    files::Failure problem;
    {
        // A 5000-byte write under a 1000-byte limit fails part way; the limit ends with this
        // block, before the checks.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(files::ReplaceFile(dir.path("message.wav"), std::string(5000, 'n'), &problem));
    }
    EXPECT_EQ(problem.Text(), "Error writing file \"" + dir.path("message.wav") + "\". File too large");
    EXPECT_EQ(dir.read("message.wav"), "old message");
    // The old content stays, and the failed temporary was removed.
    EXPECT_EQ(dir.names(), std::set<std::string>{"message.wav"});
}

TEST(SafeFileCopy, CopiesWholeOrNotAtAll) {
    TempDir dir;
    const std::string take(10000, 't');
    dir.write("Temp2.wav", take);
    dir.write("saved.wav", "earlier message");
    // 10000 bytes copied with 1024 as the third argument arrive whole.
    ASSERT_TRUE(files::CopyFile(dir.path("Temp2.wav"), dir.path("copy.wav"), 1024));
    EXPECT_EQ(dir.read("copy.wav"), take);

    files::Failure problem;
    EXPECT_FALSE(files::CopyFile(dir.path("missing.wav"), dir.path("saved.wav"), 1024, &problem));
    // A missing source fails before saved.wav is touched.
    EXPECT_EQ(problem.Text(), "Cannot open file \"" + dir.path("missing.wav") + "\". No such file or directory");
    {
        // Under a 4096-byte limit the 10000-byte copy cannot finish, so saved.wav keeps its
        // earlier content and no partial copy remains.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(files::CopyFile(dir.path("Temp2.wav"), dir.path("saved.wav"), 1024, &problem));
    }
    EXPECT_EQ(dir.read("saved.wav"), "earlier message");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"Temp2.wav", "copy.wav", "saved.wav"}));
}

struct KillCase {
    const char* name;
    // The point of the write at which the process is killed.
    WriteStage stage;
    const char* expected; // the content the target holds afterwards
};

class SafeFileKills : public ::testing::TestWithParam<KillCase> {};

TEST_P(SafeFileKills, AKillInsideAWriteLeavesOldOrNewContentAndNoVisibleLeftover) {
    const KillCase& c = GetParam();
    TempDir dir;
    dir.write("Config.ini", "old");
    const std::string target = dir.path("Config.ini");
    // 256 * 1024 = 262144 bytes.
    const std::string content(256 * 1024, 'n');
    // landed says whether the kill took place at that stage; target names the file whose write was
    // killed, which must be this one.
    const auto outcome = kill_inside_write::KillAt({c.stage}, [&] { files::ReplaceFile(target, content); });
    ASSERT_TRUE(outcome.landed);
    EXPECT_EQ(outcome.target, target);
    // The case's text only picks between the new content and "old".
    const std::string expected = std::string(c.expected) == "new" ? content : "old";
    EXPECT_EQ(dir.read("Config.ini"), expected);
    EXPECT_EQ(VisibleNames(dir), std::set<std::string>{"Config.ini"});

    // The next write of the same file removes what the killed one left.
    ASSERT_TRUE(files::ReplaceFile(target, "next"));
    // dir.names includes hidden names, so this shows the hidden leftovers are gone too.
    EXPECT_EQ(dir.names(), std::set<std::string>{"Config.ini"});
    EXPECT_EQ(dir.read("Config.ini"), "next");
}

// Only a kill after the rename leaves the new content; every earlier stage leaves "old".
INSTANTIATE_TEST_SUITE_P(Stages, SafeFileKills,
                         ::testing::Values(KillCase{"PrivateFileCreated", WriteStage::Created, "old"},
                                           KillCase{"PartWritten", WriteStage::Wrote, "old"},
                                           KillCase{"SyncedNotRenamed", WriteStage::Synced, "old"},
                                           KillCase{"Renamed", WriteStage::Renamed, "new"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileLeftovers, OnlyTheLeftoversOfDeadWritersOfTheSameFileAreRemoved) {
    TempDir dir;
    // A live writer of the same file, and a killed writer of another.
    files::ReplacementFile live(dir.path("book.mlb"));
    ASSERT_TRUE(live.IsOpen() && live.Write("live"));
    const auto other =
        kill_inside_write::KillAt({WriteStage::Wrote}, [&] { files::ReplaceFile(dir.path("photo.jpg"), "photo"); });
    ASSERT_TRUE(other.landed);
    const std::set<std::string> before = dir.names();
    // Neither book.mlb nor photo.jpg exists yet, so both names are temporaries: the live writer's
    // and the killed writer's.
    ASSERT_EQ(before.size(), 2u);

    ASSERT_TRUE(files::ReplaceFile(dir.path("book.mlb"), "other writer"));
    std::set<std::string> expected = before;
    expected.insert("book.mlb");
    // The second writer of book.mlb removed neither its live rival's temporary nor the dead
    // writer's leftover of another file.
    EXPECT_EQ(dir.names(), expected);
    ASSERT_TRUE(live.Commit()) << live.Problem().Text();
    // The later commit replaces the other writer's content, so the last commit wins.
    EXPECT_EQ(dir.read("book.mlb"), "live");
}

TEST(SafeFileGrowing, AppendsAndSettlesAHeaderInPlace) {
    TempDir dir;
    Umask mask(077);
    const std::string journal = dir.path("take.journal");
    {
        files::GrowingFile file(journal, "0000");
        ASSERT_TRUE(file.IsOpen()) << file.Problem().Text();
        // The size counts the header written when the file was created.
        EXPECT_EQ(file.Size(), 4u);
        ASSERT_TRUE(file.Append("abc"));
        // Overwrites the 4 bytes at offset 0 in place, so the file holds "0003abc", 7 bytes.
        ASSERT_TRUE(file.Settle(0, "0003", 4));
        ASSERT_TRUE(file.Sync());
        // Bytes 5 to 8 would run past the size of 7, so Settle refuses the range.
        EXPECT_FALSE(file.Settle(5, "xyz", 3)); // beyond the end
        EXPECT_EQ(file.Problem().Text(), "Error writing file \"" + journal + "\". Invalid argument");
        EXPECT_FALSE(file.Append("d")); // a writer that failed stays failed
        // Close reports the failure that happened earlier.
        EXPECT_FALSE(file.Close());
    }
    // Created under umask 077: 0666 & ~077 = 0600.
    EXPECT_EQ(ModeOf(journal), 0600u);
    EXPECT_EQ(dir.read("take.journal"), "0003abc");
    {
        // An existing file grows at its end; its header is not written again.
        fs::create_symlink("take.journal", dir.path("link.journal"));
        // The file exists, so the header "ignored" is not written and appends go to its end.
        files::GrowingFile file(dir.path("link.journal"), "ignored");
        ASSERT_TRUE(file.IsOpen());
        // "de" follows "0003abc" and the header becomes "0005", giving "0005abcde".
        ASSERT_TRUE(file.Append("de") && file.Settle(0, "0005", 4) && file.Close());
    }
    EXPECT_EQ(dir.read("take.journal"), "0005abcde");
    EXPECT_TRUE(fs::is_symlink(dir.path("link.journal")));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"link.journal", "take.journal"}));
}

TEST(SafeFileGrowing, AKillWhileAppendingKeepsWhatWasAppendedBefore) {
    TempDir dir;
    const std::string journal = dir.path("take.journal");
    // Creating the file with its header is the first write, so the third is
    // the second append.
    const auto outcome = kill_inside_write::KillAt({WriteStage::Wrote, 3}, [&] {
        files::GrowingFile file(journal, "H0");
        file.Append("first;");
        file.Settle(0, "H1", 2);
        file.Sync();
        file.Append("second;");
        file.Settle(0, "H2", 2);
        file.Sync();
    });
    ASSERT_TRUE(outcome.landed);
    // Killed right after the second append, before its header was settled.
    EXPECT_EQ(dir.read("take.journal"), "H1first;second;");
    // No file besides the journal, since a growing file is written in place.
    EXPECT_EQ(dir.names(), std::set<std::string>{"take.journal"});
}

} // namespace
