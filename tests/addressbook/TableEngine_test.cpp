// The table in memory: fields, rows, the cursor and its flags, cells, and
// the component that windows own.

#include "addressbook/storage/mlb2.h"
#include "addressbook/storage/mlbc.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A contact table of the address book with rows named "c1", "c2", ...
TMlb2 Contacts(int rows) {
    TMlb2 table;
    table.AddField("Foto");
    table.AddField("Name");
    table.AddField("Email");
    // AddRow moves the cursor onto the new row, so each SetField fills that row's Name.
    for (int i = 1; i <= rows; ++i) {
        table.AddRow();
        table.SetField("Name", "c" + std::to_string(i));
    }
    return table;
}

// A fresh table has cursor 0 with both flags set, a semicolon as CSV separator and a double quote
// as quote character.
TEST(TableFields, NewEngineIsAnEmptyTableWithDefaultSettings) {
    TMlb2 table;
    EXPECT_EQ(table.TableName, "");
    EXPECT_EQ(table.CSVSeparator, ";");
    EXPECT_EQ(table.QuoteSeparator, "\"");
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.CurrentRow(), 0);
    EXPECT_TRUE(table.BeginningOfFile);
    EXPECT_TRUE(table.EndOfFile);
    EXPECT_FALSE(table.Distinct);
    EXPECT_EQ(table.LastErrorCode, 0);
    EXPECT_EQ(table.LastErrorText, "");
}

TEST(TableFields, AddFieldRefusesBlankAndRepeatedNames) {
    TMlb2 table;
    struct Case {
        const char* name;
        bool added;
    };
    // Names are stored as given, but all-blank names are refused and comparison ignores case,
    // including the upper-half bytes: \xC9 and \xE9, and \x8A and \x9A, are taken as one letter in
    // two cases. A leading space makes " Name" distinct from "Name".
    const Case cases[] = {
        {"Name", true},   {"", false},       {"   ", false},    {"NAME", false},
        {"name", false},  {" Name", true},   {"\xC9tat", true}, {"\xE9TAT", false}, // E acute in both cases
        {"\x8Ale", true}, {"\x9ALE", false}, {"Email", true},   {"EMail", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.AddField(c.name), c.added) << '"' << c.name << '"';
    // Five of the twelve names are accepted: Name, " Name", the two accented names and Email.
    EXPECT_EQ(table.FieldCount(), 5);
    EXPECT_EQ(table.GetFieldName(2), " Name"); // stored unchanged
    EXPECT_EQ(table.GetFieldType(2), "STRING");
}

// The new field lands at position 4 with an empty cell in both rows, the old cells keep their
// places, and the lower-case "phone" still finds it.
TEST(TableFields, AddFieldGivesEveryExistingRowAnEmptyCell) {
    TMlb2 table = Contacts(2);
    ASSERT_TRUE(table.AddField("Phone"));
    EXPECT_EQ(table.GetCell(4, 1), "");
    EXPECT_EQ(table.GetCell(2, 2), "c2");
    EXPECT_TRUE(table.SetField("phone", "555"));
    EXPECT_EQ(table.GetCell(4, 2), "555");
}

// Positions are 1-based, so -1, 0 and one past the last field (4) are all out of range;
// SetFieldType there is silently ignored and the other calls give "" or false.
TEST(TableFields, PositionsOutOfRangeGiveNothing) {
    TMlb2 table = Contacts(1);
    for (int position : {-1, 0, 4}) {
        EXPECT_EQ(table.GetFieldName(position), "");
        EXPECT_EQ(table.GetFieldType(position), "");
        table.SetFieldType(position, "FLOAT");
        EXPECT_FALSE(table.SetFieldAt(position, "x"));
        EXPECT_EQ(table.GetCell(position, 1), "");
    }
    // Only the named position changes type; field 1 keeps the default STRING.
    table.SetFieldType(3, "FLOAT");
    EXPECT_EQ(table.GetFieldType(3), "FLOAT");
    EXPECT_EQ(table.GetFieldType(1), "STRING");
}

// Name lookups ignore case; an unknown name reads as "" and refuses writes.
TEST(TableCells, FieldNamesAreLookedUpWithoutCase) {
    TMlb2 table = Contacts(1);
    ASSERT_TRUE(table.SetField("EMail", "ana@example.org"));
    EXPECT_EQ(table.GetField("Email"), "ana@example.org");
    EXPECT_EQ(table.GetField("EMAIL"), "ana@example.org");
    EXPECT_EQ(table.GetCell(3, 1), "ana@example.org");
    EXPECT_EQ(table.GetField("Phone"), "");
    EXPECT_FALSE(table.SetField("Phone", "1"));
}

// With no rows the cursor is 0, so every read by name is "" and every write fails.
TEST(TableCells, WithoutCurrentRowGettersGiveNothingAndSettersFail) {
    TMlb2 table = Contacts(0);
    EXPECT_EQ(table.GetField("Name"), "");
    EXPECT_FALSE(table.SetField("Name", "x"));
    EXPECT_FALSE(table.SetFieldAt(1, "x"));
}

// MoveNext on the last row returns false, sets EndOfFile, clears BeginningOfFile and does not
// move; the second attempt shows the same, and the row stays readable and writable.
TEST(TableCursor, MoveNextOnTheLastRowFailsAndKeepsTheRow) {
    TMlb2 table = Contacts(3);
    ASSERT_EQ(table.CurrentRow(), 3); // AddRow moves to the last row
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(table.MoveNext());
        EXPECT_TRUE(table.EndOfFile);
        EXPECT_FALSE(table.BeginningOfFile);
        EXPECT_EQ(table.CurrentRow(), 3);
        EXPECT_EQ(table.GetField("Name"), "c3");
    }
    ASSERT_TRUE(table.SetField("Name", "changed"));
    EXPECT_EQ(table.GetCell(2, 3), "changed");
}

// Member-function pointers let one loop run all three moves; the flags are cleared first so each
// failed move must set both itself.
TEST(TableCursor, MovesOnAnEmptyTableFailWithBothFlags) {
    TMlb2 table = Contacts(0);
    using Move = bool (TMlb2::*)();
    for (Move move : {&TMlb2::MoveFirst, &TMlb2::MoveLast, &TMlb2::MoveNext}) {
        table.BeginningOfFile = table.EndOfFile = false;
        EXPECT_FALSE((table.*move)());
        EXPECT_TRUE(table.BeginningOfFile);
        EXPECT_TRUE(table.EndOfFile);
        EXPECT_EQ(table.CurrentRow(), 0);
    }
}

// An out-of-range MoveToRow sets both flags yet leaves the cursor on row 2, which still reads
// normally, so the flags can report no row while a row is current.
TEST(TableCursor, MoveToRowOutOfRangeSetsBothFlagsAndKeepsTheCursor) {
    TMlb2 table = Contacts(3);
    ASSERT_TRUE(table.MoveToRow(2));
    EXPECT_FALSE(table.BeginningOfFile);
    EXPECT_FALSE(table.EndOfFile);
    for (int row : {0, -5, 4}) {
        EXPECT_FALSE(table.MoveToRow(row));
        EXPECT_TRUE(table.BeginningOfFile);
        EXPECT_TRUE(table.EndOfFile);
        EXPECT_EQ(table.CurrentRow(), 2);
        EXPECT_EQ(table.GetField("Name"), "c2");
    }
}

// The loop stops when MoveNext on the last row sets EndOfFile; since that call does not move, each
// row is read exactly once, giving c1 to c4.
TEST(TableCursor, WalkingTheTableVisitsEveryRowOnce) {
    TMlb2 table = Contacts(4);
    std::string seen;
    for (table.MoveFirst(); !table.EndOfFile; table.MoveNext())
        seen += table.GetField("Name") + ",";
    EXPECT_EQ(seen, "c1,c2,c3,c4,");
    ASSERT_TRUE(table.MoveFirst());
    EXPECT_EQ(table.CurrentRow(), 1);
    ASSERT_TRUE(table.MoveLast());
    EXPECT_EQ(table.CurrentRow(), 4);
}

// The cursor keeps its index unless that index now lies past the end, in which case it goes to the
// new last row. Traced: deleting row 3 of 3 leaves index 3 beyond two rows, so it moves to row 2
// (c2); deleting row 1 keeps index 1, which now holds c2; deleting row 2 keeps index 2, now c3;
// deleting the only row leaves cursor 0 with both flags.
TEST(TableRows, DeleteCurrentRowLeavesTheCursorOnTheNextOrNewLastRow) {
    struct Case {
        const char* what;
        int rows, cursorOn;
        int expectedRow; // CurrentRow afterwards
        const char* expectedName;
    };
    const Case cases[] = {
        {"last of three", 3, 3, 2, "c2"},
        {"first of three", 3, 1, 1, "c2"},
        {"middle of three", 3, 2, 2, "c3"},
        {"only row", 1, 1, 0, ""},
    };
    for (const auto& c : cases) {
        TMlb2 table = Contacts(c.rows);
        ASSERT_TRUE(table.MoveToRow(c.cursorOn));
        EXPECT_TRUE(table.DeleteCurrentRow()) << c.what;
        EXPECT_EQ(table.RowCount(), c.rows - 1) << c.what;
        EXPECT_EQ(table.CurrentRow(), c.expectedRow) << c.what;
        EXPECT_EQ(table.GetField("Name"), c.expectedName) << c.what;
        EXPECT_EQ(table.EndOfFile, c.expectedRow == 0) << c.what;
        EXPECT_EQ(table.BeginningOfFile, c.expectedRow == 0) << c.what;
    }
}

// With three rows the cursor is at 3; DeleteRow(1) leaves that index past the two rows left, so
// DeleteCurrentRow deletes nothing and returns false but moves the cursor to the last row, c3.
TEST(TableRows, DeleteCurrentRowWithoutCurrentRowMovesToTheLastRow) {
    TMlb2 table = Contacts(3);
    ASSERT_TRUE(table.DeleteRow(1)); // the cursor index now points past the end
    EXPECT_FALSE(table.DeleteCurrentRow());
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.CurrentRow(), 2);
    EXPECT_EQ(table.GetField("Name"), "c3");
}

// DeleteRow refuses 0 and one past the end, and it never moves the cursor.
TEST(TableRows, DeleteRowLeavesTheCursorIndexAlone) {
    TMlb2 table = Contacts(3);
    EXPECT_FALSE(table.DeleteRow(0));
    EXPECT_FALSE(table.DeleteRow(4));
    EXPECT_EQ(table.RowCount(), 3);
    ASSERT_TRUE(table.DeleteRow(1)); // cursor index still 2: beyond the two rows left
    // CurrentRow still reports 3 with only two rows left, so reads give "" and writes fail until
    // the cursor is moved.
    EXPECT_EQ(table.CurrentRow(), 3);
    EXPECT_EQ(table.GetField("Name"), "");
    EXPECT_FALSE(table.SetField("Name", "x"));
    // The rows below the deleted one shift up: c2 is now row 1 and c3 row 2.
    EXPECT_EQ(table.GetCell(2, 1), "c2");
    EXPECT_EQ(table.GetCell(2, 2), "c3");
}

// Wherever the cursor was, AddRow moves it to the appended row and clears EndOfFile.
TEST(TableRows, AddRowAppendsEmptyCellsAndMovesToIt) {
    TMlb2 table = Contacts(2);
    table.MoveFirst();
    EXPECT_TRUE(table.AddRow());
    EXPECT_EQ(table.CurrentRow(), 3);
    EXPECT_FALSE(table.EndOfFile);
    EXPECT_EQ(table.GetField("Name"), "");
}

// ClearTable keeps TableName and both separators, but resets Distinct, the error fields, all
// fields and rows, the cursor and the flags.
TEST(TableRows, ClearTableKeepsNameAndSettingsOnly) {
    TMlb2 table = Contacts(2);
    table.TableName = "Book";
    table.CSVSeparator = ",";
    table.QuoteSeparator = "'";
    table.Distinct = true;
    table.LastErrorCode = 2;
    table.LastErrorText = "x";
    table.ClearTable();
    EXPECT_EQ(table.TableName, "Book");
    EXPECT_EQ(table.CSVSeparator, ",");
    EXPECT_EQ(table.QuoteSeparator, "'");
    EXPECT_FALSE(table.Distinct);
    EXPECT_EQ(table.LastErrorCode, 0);
    EXPECT_EQ(table.LastErrorText, "");
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.CurrentRow(), 0);
    EXPECT_TRUE(table.BeginningOfFile && table.EndOfFile);
}

// EscapeValue doubles each backslash, puts a backslash before the given separator only, turns CRLF
// or a lone CR into backslash-n and drops a lone LF. Traced on the last case: the backslash
// becomes two, the semicolon gets one in front, and CRLF becomes backslash-n. With "," as
// separator the semicolon is left alone.
TEST(TableEscaper, EscapeValueFollowsTheBackslashRules) {
    TMlb2ParseCSV escaper;
    struct Case {
        const char *value, *separator, *escaped;
    };
    const Case cases[] = {
        {"plain", ";", "plain"},   {"a\\b", ";", "a\\\\b"}, {"a;b", ";", "a\\;b"},
        {"a\r\nb", ";", "a\\nb"},  {"a\nb", ";", "ab"},     {"a\rb", ";", "a\\nb"},
        {"a,b;c", ",", "a\\,b;c"}, {"", ";", ""},           {"\\;\r\n", ";", "\\\\\\;\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaper.EscapeValue(c.value, c.separator), c.escaped) << c.value;
}

// Each setter writes through to the engine the component owns; FileName starts empty.
TEST(TableComponent, PropertiesReachTheEngine) {
    TMlbc component;
    component.SetCSVSeparator(",");
    component.SetQuoteSeparator("'");
    component.SetDistinct(true);
    component.SetBeginningOfFile(false);
    component.SetEndOfFile(false);
    EXPECT_EQ(component.Engine().CSVSeparator, ",");
    EXPECT_EQ(component.Engine().QuoteSeparator, "'");
    EXPECT_TRUE(component.Engine().Distinct);
    EXPECT_FALSE(component.Engine().BeginningOfFile);
    EXPECT_FALSE(component.EndOfFile());
    EXPECT_EQ(component.FileName(), "");
}

// The file is saved by the engine first so the component has a real MLB file to load.
TEST(TableComponent, FileNameLoadsAndSaveWritesBack) {
    TempDir dir;
    TMlb2 contacts = Contacts(2);
    ASSERT_TRUE(contacts.SaveToMLB(dir.path("ADataBase.mlb")));

    TMlbc component;
    // Save needs a file name; without one it returns false.
    EXPECT_FALSE(component.Save()); // no file name yet: nothing written
    // Setting the file name loads that file at once, which is why RowCount is 2 straight away;
    // Save then writes back to the same path.
    component.SetFileName(dir.path("ADataBase.mlb"));
    EXPECT_EQ(component.RowCount(), 2);
    ASSERT_TRUE(component.MoveToRow(1));
    ASSERT_TRUE(component.SetField("Name", "renamed"));
    ASSERT_TRUE(component.Save());

    TMlb2 reread;
    ASSERT_TRUE(reread.LoadFromMLB(dir.path("ADataBase.mlb")));
    EXPECT_EQ(reread.GetCell(2, 1), "renamed");
}

// SetFileName keeps the name even when its load fails, and the engine keeps the load's error code
// 3; setting "" afterwards clears the name.
TEST(TableComponent, FileNameIsKeptWhenItsLoadFails) {
    TempDir dir;
    TMlbc component;
    component.SetFileName(dir.path("missing.mlb"));
    EXPECT_EQ(component.FileName(), dir.path("missing.mlb"));
    EXPECT_EQ(component.Engine().LastErrorCode, 3);
    component.SetFileName("");
    EXPECT_EQ(component.FileName(), "");
}

} // namespace
