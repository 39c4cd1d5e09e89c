// The address book file survives a process killed while saving or
// restoring, and a restore that fails part way: afterwards it always loads
// and holds either the old or the new contacts.

#include "addressbook/storage/JPGyZIP.h"
#include "addressbook/storage/mlb2.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TMlb2 ContactTable(const std::string& tag, int count) {
    TMlb2 table;
    table.AddField("Foto");
    table.AddField("Name");
    table.AddField("Email");
    for (int i = 0; i < count; ++i) {
        table.AddRow();
        table.SetField("Foto", "Photo" + std::to_string(i) + ".jpg");
        table.SetField("Name", tag + " contact " + std::to_string(i));
        table.SetField("Email", tag + std::to_string(i) + "@example.org");
    }
    return table;
}

// Which of the two tables the file holds: "old", "new", or what went wrong.
std::string WhichTable(const std::string& path, const TMlb2& oldTable, const TMlb2& newTable) {
    TMlb2 loaded;
    if (!loaded.LoadFromMLB(path))
        return "unreadable: " + loaded.LastErrorText;
    for (const auto* candidate : {&oldTable, &newTable}) {
        bool same = loaded.RowCount() == candidate->RowCount() && loaded.FieldCount() == candidate->FieldCount();
        for (int r = 1; same && r <= loaded.RowCount(); ++r)
            for (int k = 1; same && k <= loaded.FieldCount(); ++k)
                same = loaded.GetCell(k, r) == candidate->GetCell(k, r);
        if (same)
            return candidate == &oldTable ? "old" : "new";
    }
    return "neither table";
}

// Runs work over and over in a child process and kills it (SIGKILL) after
// the given time.
void RunAndKill(const std::function<void()>& work, std::chrono::microseconds after) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            work();
    }
    std::this_thread::sleep_for(after);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

class CrashSafety : public ::testing::Test {
protected:
    TempDir folder, elsewhere;
    const TMlb2 oldTable = ContactTable("old", 3000);
    const TMlb2 newTable = ContactTable("new", 20000);
    std::string book = folder.path("ADataBase.mlb");
    std::mt19937 random{12345};

    void SetUp() override {
        TMlb2 copy = oldTable;
        ASSERT_TRUE(copy.SaveToMLB(book));
    }
};

TEST_F(CrashSafety, KilledWhileSavingLeavesOldOrNewTable) {
    TMlb2 table = newTable;
    // Kills are spread over about three saves, so that they fall before,
    // during and after the writing of the file.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(table.SaveToMLB(elsewhere.path("timing.mlb")));
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::map<std::string, int> outcomes;
    for (int round = 0; round < 20; ++round) {
        SetUp(); // the old table again
        RunAndKill([&] { table.SaveToMLB(book); }, std::chrono::microseconds(random() % (3 * oneSave.count() + 1)));
        const std::string which = WhichTable(book, oldTable, newTable);
        ASSERT_TRUE(which == "old" || which == "new") << "round " << round << ": " << which;
        ++outcomes[which];
        for (const auto& name : folder.names())
            if (name != "ADataBase.mlb") { // a kill during the write leaves its private file
                ++outcomes["during the write"];
                std::filesystem::remove(folder.path(name));
            }
    }
    std::cout << "one save " << oneSave.count() << " us; killed: old table " << outcomes["old"] << ", new table "
              << outcomes["new"] << ", during the write " << outcomes["during the write"] << "\n";
}

TEST_F(CrashSafety, KilledWhileRestoringLeavesOldOrNewTable) {
    TMlb2 copy = newTable;
    ASSERT_TRUE(copy.SaveToMLB(elsewhere.path("ADatabase.mlb")));
    elsewhere.write("photo.jpg", std::string(300000, 'p'));
    ASSERT_TRUE(PackFiles({elsewhere.path("ADatabase.mlb"), elsewhere.path("photo.jpg")}, elsewhere.path("b.plo")));
    for (int round = 0; round < 15; ++round) {
        SetUp();
        RunAndKill([&] { UnpackFiles(elsewhere.path("b.plo"), folder.dir()); },
                   std::chrono::microseconds(random() % 60000));
        const std::string which = WhichTable(book, oldTable, newTable);
        ASSERT_TRUE(which == "old" || which == "new") << "round " << round << ": " << which;
    }
}

TEST_F(CrashSafety, RestoreCutShortInsideTheSecondOrFirstEntry) {
    TMlb2 copy = newTable;
    ASSERT_TRUE(copy.SaveToMLB(elsewhere.path("ADatabase.mlb")));
    elsewhere.write("photo.jpg", std::string(300000, 'p'));
    ASSERT_TRUE(PackFiles({elsewhere.path("ADatabase.mlb"), elsewhere.path("photo.jpg")}, elsewhere.path("b.plo")));
    const std::string archive = elsewhere.read("b.plo");

    // Where the second entry starts: after the count and the first entry.
    TempDir probe;
    ASSERT_TRUE(PackFiles({elsewhere.path("ADatabase.mlb")}, probe.path("one.plo")));
    const size_t secondEntry = probe.read("one.plo").size();

    struct Case {
        size_t cut;
        const char* expected;
    };
    const Case cases[] = {{secondEntry + 30, "new"}, {secondEntry / 2, "old"}, {secondEntry - 1, "old"}};
    for (const auto& c : cases) {
        SetUp();
        elsewhere.write("cut.plo", archive.substr(0, c.cut));
        std::vector<UnpackFailure> reported;
        EXPECT_FALSE(UnpackFiles(elsewhere.path("cut.plo"), folder.dir(),
                                 [&](UnpackFailure why) { reported.push_back(why); }));
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError});
        EXPECT_EQ(WhichTable(book, oldTable, newTable), c.expected) << c.cut;
        EXPECT_FALSE(folder.exists("photo.jpg"));
        EXPECT_EQ(folder.names(), std::set<std::string>{"ADataBase.mlb"}); // nothing half-written
    }
}

} // namespace
