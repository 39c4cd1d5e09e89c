// The pages of the address book windows: which contact each tile holds,
// when the paging buttons work, and the selection.

#include "addressbook/AddressBookPages.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table file with the three fields and contacts "Name 1" ... "Name n".
void WriteBook(const std::string& file, int contacts) {
    TMlb2 table;
    for (const char* field : {"Foto", "Name", "Email"})
        table.AddField(field);
    for (int i = 1; i <= contacts; ++i) {
        table.AddRow();
        table.SetField("Foto", "Photo" + std::to_string(i) + ".jpg");
        table.SetField("Name", "Name " + std::to_string(i));
        table.SetField("Email", "c" + std::to_string(i) + "@example.org");
    }
    // ASSERT_TRUE in a void helper returns only from WriteBook, so a failed save does not stop the
    // test; the expectations that follow then fail instead.
    ASSERT_TRUE(table.SaveToFile(file));
}

// The names shown by the ten tiles, "" for a tile without a contact.
std::vector<std::string> ShownNames(const AddressBookPages& pages) {
    std::vector<std::string> names;
    // A tile without a contact still adds an entry, so the vector always has one entry per tile
    // and can be compared whole against Names().
    for (const ContactTile& tile : pages.Shown())
        names.push_back(tile.HasContact() ? tile.name : "");
    return names;
}

// Builds the expected tiles: TilesPerPage entries, with the first count holding consecutive names
// from first and the rest "". For example, Names(11, 2) gives "Name 11", "Name 12" and eight empty
// entries.
std::vector<std::string> Names(int first, int count) {
    std::vector<std::string> names(AddressBookPages::TilesPerPage);
    for (int i = 0; i < count; ++i)
        names[i] = "Name " + std::to_string(first + i);
    return names;
}

class AddressBookPagesTest : public ::testing::Test {
protected:
    // Writes the file before opening it, so each loop case starts from a freshly written book with
    // exactly that many contacts.
    void Open(int contacts) {
        WriteBook(dir.path("ADataBase.mlb"), contacts);
        pages.Open(dir.path("ADataBase.mlb"));
    }

    TempDir dir;
    TMlbc table;
    // pages is built from table, so table must be declared above it, because members are
    // initialised in declaration order.
    AddressBookPages pages{table};
};

// Each case opens a book and presses Next (page - 1) times. For example, with 21 contacts, page 3
// shows only "Name 21" and Next is off, while page 2 still allows Next because one row is left.
TEST_F(AddressBookPagesTest, EachPageShowsItsTenRowsAndTheButtonsFollowTheRowsLeft) {
    const struct {
        int contacts;
        int page; // reached with Next from page 1
        int firstShown, shownCount;
        bool next, previous;
    } cases[] = {
        {0, 1, 0, 0, false, false},   {1, 1, 1, 1, false, false},  {10, 1, 1, 10, false, false},
        {11, 1, 1, 10, true, false},  {11, 2, 11, 1, false, true}, {12, 2, 11, 2, false, true},
        {20, 2, 11, 10, false, true}, {21, 2, 11, 10, true, true}, {21, 3, 21, 1, false, true},
    };
    // One fixture is reused across cases; Open re-reads the book, and the reopening test shows
    // that this resets the page and the selection.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.contacts) + " contacts, page " + std::to_string(c.page));
        Open(c.contacts);
        for (int p = 1; p < c.page; ++p)
            pages.Next();
        EXPECT_EQ(pages.Page(), c.page);
        EXPECT_EQ(ShownNames(pages), Names(c.firstShown, c.shownCount));
        EXPECT_EQ(pages.CanGoNext(), c.next);
        EXPECT_EQ(pages.CanGoPrevious(), c.previous);
    }
}

TEST_F(AddressBookPagesTest, TilesNameTheirRowAndPhoto) {
    Open(12);
    pages.Next();
    const ContactTile& second = pages.Shown()[1];
    // On page 2 of 12 contacts, the second tile (index 1 of Shown()) holds table row 12. RowOfTile
    // counts tiles from 1, so RowOfTile(2) is that same tile and RowOfTile(3) is the first empty
    // one.
    EXPECT_EQ(second.row, 12);
    EXPECT_EQ(second.photo, "Photo12.jpg");
    EXPECT_EQ(pages.RowOfTile(2), 12);
    EXPECT_EQ(pages.RowOfTile(3), std::nullopt);
    EXPECT_FALSE(pages.Shown()[2].HasContact());
}

TEST_F(AddressBookPagesTest, PagingStopsAtBothEndsAndClearsTheSelection) {
    Open(11);
    // Previous on page 1 is ignored rather than going to page 0.
    pages.Previous();
    EXPECT_EQ(pages.Page(), 1);
    pages.Select(4);
    pages.Next();
    EXPECT_EQ(pages.Page(), 2);
    // Selected() is 0 when nothing is selected, and paging resets it to that.
    EXPECT_EQ(pages.Selected(), 0);
    pages.Next();
    EXPECT_EQ(pages.Page(), 2);
    pages.Select(1);
    pages.Previous();
    EXPECT_EQ(pages.Page(), 1);
    EXPECT_EQ(pages.Selected(), 0);
}

TEST_F(AddressBookPagesTest, OnlyATileHoldingAContactGivesASelectedRow) {
    Open(12);
    EXPECT_EQ(pages.SelectedRow(), std::nullopt); // nothing selected
    pages.Select(7);
    EXPECT_EQ(pages.SelectedRow(), 7);
    pages.Next();
    pages.Select(2);
    EXPECT_EQ(pages.SelectedRow(), 12);
    // An empty tile can be selected, so Selected() and SelectedRow() can disagree.
    pages.Select(3); // an empty tile may be selected, but names no contact
    EXPECT_EQ(pages.Selected(), 3);
    EXPECT_EQ(pages.SelectedRow(), std::nullopt);
    // A tile number past the ten tiles leaves nothing selected.
    pages.Select(11);
    EXPECT_EQ(pages.Selected(), 0);
}

TEST_F(AddressBookPagesTest, ReopeningStartsOnPageOneWithNothingSelected) {
    Open(25);
    pages.Next();
    pages.Next();
    pages.Select(5);
    pages.Open(dir.path("ADataBase.mlb"));
    EXPECT_EQ(pages.Page(), 1);
    EXPECT_EQ(pages.Selected(), 0);
    EXPECT_EQ(ShownNames(pages), Names(1, 10));
}

TEST_F(AddressBookPagesTest, AMissingTableFileKeepsTheTableAsItWas) {
    Open(3);
    // Opening a file that does not exist keeps the contacts already loaded.
    pages.Open(dir.path("missing.mlb"));
    EXPECT_EQ(ShownNames(pages), Names(1, 3));
}

} // namespace
