// The address book file survives a process killed while saving or
// restoring, and a restore that fails part way: afterwards it always loads
// and holds either the old or the new contacts.

#include "addressbook/storage/JPGyZIP.h"
#include "addressbook/storage/mlb2.h"

#include "tests/support/KillInsideWrite.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// Tags go into the names and emails, so the old and new tables differ in every row they share.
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
    // A load failure returns the loader's error text, so a damaged file shows up in the test
    // message rather than as "neither table".
    if (!loaded.LoadFromMLB(path))
        return "unreadable: " + loaded.LastErrorText;
    for (const auto* candidate : {&oldTable, &newTable}) {
        // Row and field counts are compared first; cells are then compared one by one with 1-based
        // indices, stopping at the first difference.
        bool same = loaded.RowCount() == candidate->RowCount() && loaded.FieldCount() == candidate->FieldCount();
        for (int r = 1; same && r <= loaded.RowCount(); ++r)
            for (int k = 1; same && k <= loaded.FieldCount(); ++k)
                same = loaded.GetCell(k, r) == candidate->GetCell(k, r);
        if (same)
            return candidate == &oldTable ? "old" : "new";
    }
    return "neither table";
}

class CrashSafety : public ::testing::Test {
protected:
    TempDir folder, elsewhere;
    const TMlb2 oldTable = ContactTable("old", 3000);
    const TMlb2 newTable = ContactTable("new", 20000);
    std::string book = folder.path("ADataBase.mlb");

    void SetUp() override {
        // SaveToMLB is called on a copy because the fixture tables are const.
        TMlb2 copy = oldTable;
        ASSERT_TRUE(copy.SaveToMLB(book));
    }

    // The names in the folder that a user sees.
    std::set<std::string> VisibleNames() const {
        std::set<std::string> names;
        for (const auto& name : folder.names())
            if (name.front() != '.')
                names.insert(name);
        return names;
    }
};

using files::WriteStage;
using kill_inside_write::KillAt;

// Where the kill lands, and which table the file holds afterwards.
struct KillCase {
    const char* what;
    kill_inside_write::Moment moment;
    const char* expected;
};

TEST_F(CrashSafety, KilledWhileSavingLeavesOldOrNewTable) {
    // Only once the rename has happened does the book hold the new table; a kill at any earlier
    // stage must leave the old one.
    const KillCase cases[] = {
        {"private file made", {WriteStage::Created}, "old"},
        {"part of the table written", {WriteStage::Wrote}, "old"},
        {"written and synced, not renamed", {WriteStage::Synced}, "old"},
        {"renamed, folder not synced", {WriteStage::Renamed}, "new"},
    };
    for (const KillCase& c : cases) {
        // SetUp is called again by hand because gtest runs it once per test, and each case needs
        // the old table on disk.
        SetUp(); // the old table again
        TMlb2 table = newTable;
        // KillAt runs the save and kills it at the given moment; landed tells whether the kill
        // happened there rather than the save finishing.
        const auto outcome = KillAt(c.moment, [&] { table.SaveToMLB(book); });
        ASSERT_TRUE(outcome.landed) << c.what;
        EXPECT_EQ(WhichTable(book, oldTable, newTable), c.expected) << c.what;
        EXPECT_EQ(VisibleNames(), std::set<std::string>{"ADataBase.mlb"}) << c.what;
        // The next save cleans up after the killed one.
        ASSERT_TRUE(table.SaveToMLB(book));
        // folder.names() includes hidden names, so this checks that the next save removed the
        // killed save's private file.
        EXPECT_EQ(folder.names(), std::set<std::string>{"ADataBase.mlb"}) << c.what;
    }
}

TEST_F(CrashSafety, KilledWhileRestoringLeavesOldOrNewTable) {
    TMlb2 copy = newTable;
    ASSERT_TRUE(copy.SaveToMLB(elsewhere.path("ADatabase.mlb")));
    elsewhere.write("photo.jpg", std::string(300000, 'p'));
    ASSERT_TRUE(PackFiles({elsewhere.path("ADatabase.mlb"), elsewhere.path("photo.jpg")}, elsewhere.path("b.plo")));
    // The archive spells the table "ADatabase.mlb"; it replaces the folder's
    // "ADataBase.mlb".
    struct RestoreCase {
        KillCase kill;
        bool photoRestored;
    };
    // The table is restored before the photo. The new table shows up only from its rename on, and
    // the photo is visible only once renamed, and then in full.
    const RestoreCase cases[] = {
        {{"inside the table's write", {WriteStage::Wrote, 1, "ADataBase.mlb"}, "old"}, false},
        {{"table synced, not renamed", {WriteStage::Synced, 1, "ADataBase.mlb"}, "old"}, false},
        {{"table renamed", {WriteStage::Renamed, 1, "ADataBase.mlb"}, "new"}, false},
        {{"inside the photo's write", {WriteStage::Wrote, 2, "photo.jpg"}, "new"}, false},
        {{"photo renamed", {WriteStage::Renamed, 1, "photo.jpg"}, "new"}, true},
    };
    for (const RestoreCase& c : cases) {
        SetUp();
        // Removing the photo first means its presence can only come from the restore.
        std::filesystem::remove(folder.path("photo.jpg"));
        const auto outcome = KillAt(c.kill.moment, [&] { UnpackFiles(elsewhere.path("b.plo"), folder.dir()); });
        ASSERT_TRUE(outcome.landed) << c.kill.what;
        EXPECT_EQ(WhichTable(book, oldTable, newTable), c.kill.expected) << c.kill.what;
        std::set<std::string> expected{"ADataBase.mlb"};
        if (c.photoRestored)
            expected.insert("photo.jpg");
        EXPECT_EQ(VisibleNames(), expected) << c.kill.what;
        if (c.photoRestored) {
            EXPECT_EQ(folder.read("photo.jpg"), std::string(300000, 'p'));
        }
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
    // The one-entry archive has the same count width and the same first entry, so its length is
    // the offset at which the second entry starts in the two-entry archive.
    const size_t secondEntry = probe.read("one.plo").size();

    struct Case {
        size_t cut;
        const char* expected;
    };
    // A cut 30 bytes into the second entry leaves the new table already in place. Cuts inside the
    // first entry leave the old table.
    const Case cases[] = {{secondEntry + 30, "new"}, {secondEntry / 2, "old"}, {secondEntry - 1, "old"}};
    for (const auto& c : cases) {
        SetUp();
        elsewhere.write("cut.plo", archive.substr(0, c.cut));
        std::vector<UnpackFailure> reported;
        EXPECT_FALSE(
            UnpackFiles(elsewhere.path("cut.plo"), folder.dir(), [&](UnpackFailure why) { reported.push_back(why); }));
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError});
        EXPECT_EQ(WhichTable(book, oldTable, newTable), c.expected) << c.cut;
        EXPECT_FALSE(folder.exists("photo.jpg"));
        // folder.names() includes hidden names, so a failed restore leaves no private file behind.
        EXPECT_EQ(folder.names(), std::set<std::string>{"ADataBase.mlb"}); // nothing half-written
    }
}

} // namespace
