// The three table file formats: their bytes, round trips, the choice of
// format by name, damaged and foreign files, and saves that fail.

#include "addressbook/storage/mlb2.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sys/stat.h>

namespace {

using namespace std::string_literals;

using test_bytes::I32;

// A length-prefixed string: the 4-byte count from I32 followed by the raw bytes, so Str("Ana") is
// 7 bytes and Str("") is 4 zero bytes.
std::string Str(const std::string& s) { return I32(static_cast<int32_t>(s.size())) + s; }

// The 30-byte file of a table named "" with no fields and no rows.
const std::string EmptyMlb = "MLB\x02\x02\x01\x01\x00\x00\x00\x00\x00\x0E\x00\x00\x00"s + std::string(14, '\0');

// Two fields with Age typed FLOAT; Bo's Age is left empty, and the cursor ends on row 2.
TMlb2 SmallTable() {
    TMlb2 table;
    table.TableName = "Book";
    table.AddField("Name");
    table.AddField("Age");
    table.SetFieldType(2, "FLOAT");
    table.AddRow();
    table.SetField("Name", "Ana");
    table.SetField("Age", "31");
    table.AddRow();
    table.SetField("Name", "Bo");
    return table;
}

// The MLB bytes of SmallTable, built by hand from the layout.
std::string SmallTableMlb() {
    // After two zero bytes come the table name, the field count, the row count and each field as a
    // type byte (0 for STRING Name, 1 for FLOAT Age) and a name. Each row is then its byte length
    // and its cells: Ana's row is 13, two 4-byte lengths plus 3 and 2 bytes.
    std::string body = "\0\0"s + Str("Book") + I32(2) + I32(2) + "\x00"s + Str("Name") + "\x01"s + Str("Age");
    body += I32(4 + 3 + 4 + 2) + Str("Ana") + Str("31");
    body += I32(4 + 2 + 4 + 0) + Str("Bo") + Str("");
    // The 12 fixed header bytes, then the body length. For the empty table the body is two zero
    // bytes, an empty name and two zero counts, 14 bytes, which gives the 30-byte EmptyMlb.
    return "MLB\x02\x02\x01\x01\x00\x00\x00\x00\x00"s + I32(static_cast<int32_t>(body.size())) + body;
}

// compareTypes is false for formats that do not keep FLOAT. An ASSERT failure here returns only
// from this helper, so the calling test goes on.
void ExpectSameTable(const TMlb2& a, const TMlb2& b, bool compareTypes = true) {
    ASSERT_EQ(a.FieldCount(), b.FieldCount());
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int k = 1; k <= a.FieldCount(); ++k) {
        EXPECT_EQ(a.GetFieldName(k), b.GetFieldName(k));
        if (compareTypes) {
            EXPECT_EQ(a.GetFieldType(k), b.GetFieldType(k)) << "field " << k;
        }
        for (int r = 1; r <= a.RowCount(); ++r)
            ASSERT_EQ(a.GetCell(k, r), b.GetCell(k, r)) << "field " << k << " row " << r;
    }
}

// A table of random cells drawn from the characters a format keeps.
TMlb2 RandomTable(uint32_t seed, const std::string& alphabet, bool withCrLf) {
    // A fixed seed makes each table repeatable: 1 to 5 fields, 0 to 59 rows and up to 39 draws per
    // cell.
    std::mt19937 random(seed);
    TMlb2 table;
    const int fields = 1 + static_cast<int>(random() % 5);
    for (int k = 1; k <= fields; ++k)
        table.AddField("F" + std::to_string(k));
    const int rows = static_cast<int>(random() % 60);
    for (int r = 0; r < rows; ++r) {
        table.AddRow();
        for (int k = 1; k <= fields; ++k) {
            std::string cell;
            const size_t length = random() % 40;
            for (size_t i = 0; i < length; ++i) {
                // About one draw in 25 inserts CR and LF as a pair, so with an alphabet lacking
                // both, line breaks occur only as CRLF.
                if (withCrLf && random() % 25 == 0)
                    cell += "\r\n";
                else
                    cell += alphabet[random() % alphabet.size()];
            }
            table.SetFieldAt(k, cell);
        }
    }
    return table;
}

// Collects every byte value not in excluded: AllBytesBut("\r\n") gives 254 bytes and
// AllBytesBut("") all 256. The "\0"s form is needed to exclude NUL, since a plain "\0" converts to
// an empty string.
std::string AllBytesBut(const std::string& excluded) {
    std::string out;
    for (int c = 0; c < 256; ++c)
        if (excluded.find(static_cast<char>(c)) == std::string::npos)
            out += static_cast<char>(c);
    return out;
}

// Each test gets its own TempDir, so the files of one test never meet another's.
class TableFiles : public ::testing::Test {
protected:
    TempDir dir;
};

// ---------------------------------------------------------------- MLB ---

TEST_F(TableFiles, EmptyTableIsThe30ByteFile) {
    // Saving a fresh table must give exactly EmptyMlb.
    TMlb2 table;
    ASSERT_TRUE(table.SaveToMLB(dir.path("e.mlb")));
    EXPECT_EQ(dir.read("e.mlb"), EmptyMlb);

    // Loading the empty file into a filled table replaces all of it, leaving cursor 0 and both
    // flags set.
    TMlb2 loaded = SmallTable();
    ASSERT_TRUE(loaded.LoadFromMLB(dir.path("e.mlb")));
    EXPECT_EQ(loaded.TableName, "");
    EXPECT_EQ(loaded.FieldCount(), 0);
    EXPECT_EQ(loaded.RowCount(), 0);
    EXPECT_EQ(loaded.CurrentRow(), 0);
    EXPECT_TRUE(loaded.BeginningOfFile && loaded.EndOfFile);
}

// The expected bytes are built by hand from the layout, so the writer is checked without relying
// on the reader.
TEST_F(TableFiles, MlbBytesFollowTheLayout) {
    TMlb2 table = SmallTable();
    ASSERT_TRUE(table.SaveToMLB(dir.path("s.mlb")));
    EXPECT_EQ(dir.read("s.mlb"), SmallTableMlb());
}

TEST_F(TableFiles, MlbRoundTripKeepsNameFieldsTypesAndCells) {
    dir.write("s.mlb", SmallTableMlb());
    TMlb2 loaded;
    ASSERT_TRUE(loaded.LoadFromMLB(dir.path("s.mlb")));
    EXPECT_EQ(loaded.TableName, "Book");
    ExpectSameTable(loaded, SmallTable());
    // A load leaves the cursor on the last row, not the first.
    EXPECT_EQ(loaded.CurrentRow(), 2); // the last row
    EXPECT_FALSE(loaded.EndOfFile);

    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Cells may hold any byte but NUL, since MLB strings end at their first zero byte; typing
        // field 1 FLOAT checks that types survive the trip.
        TMlb2 table = RandomTable(seed, AllBytesBut("\0"s), false);
        table.TableName = "T" + std::to_string(seed);
        table.SetFieldType(1, "FLOAT");
        ASSERT_TRUE(table.SaveToMLB(dir.path("r.mlb")));
        TMlb2 reread;
        ASSERT_TRUE(reread.LoadFromMLB(dir.path("r.mlb")));
        EXPECT_EQ(reread.TableName, table.TableName);
        ExpectSameTable(reread, table);
        EXPECT_EQ(reread.CurrentRow(), table.RowCount());
    }
}

TEST_F(TableFiles, MlbBigEndianNumbersAndTrailingBytesAreRead) {
    // Byte-order flag 0: numbers most significant byte first, string
    // lengths still least significant byte first; bytes after the rows
    // are ignored; strings end at their first zero byte.
    auto be32 = [](int32_t v) {
        std::string le = I32(v);
        return std::string(le.rbegin(), le.rend());
    };
    // The cell literal is split so that \0 and 2 do not merge into a single octal escape; the
    // stored cell is three bytes but reads back as "4", as strings end at their first zero byte.
    std::string body = "\0\0"s + Str("BE") + be32(1) + be32(1) + "\x01"s + Str("Age") + be32(9) +
                       Str("4\0"
                           "2"s);
    const std::string file =
        "MLB\x02\x02\x00"s + "\x00\x01"s + "\0\0"s + "\0\0"s + be32(static_cast<int32_t>(body.size())) + body + "junk";
    dir.write("be.mlb", file);
    TMlb2 table;
    ASSERT_TRUE(table.LoadFromMLB(dir.path("be.mlb"))) << table.LastErrorText;
    EXPECT_EQ(table.TableName, "BE");
    EXPECT_EQ(table.GetFieldType(1), "FLOAT");
    EXPECT_EQ(table.GetCell(1, 1), "4");
}

// Each header error gives code 2 with its numbered text, and the table keeps its fields, cells and
// even its cursor on row 1; an empty file fails at the signature check.
TEST_F(TableFiles, MlbHeaderErrorsLeaveTheTableAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        const char* text;
    };
    std::string noTables = EmptyMlb, notATable = EmptyMlb, badSignature = EmptyMlb;
    badSignature[2] = 'X';
    noTables[6] = 0;
    notATable[10] = 1;
    const Case cases[] = {
        {"third byte not B", badSignature, 2, "1-File's Signature must be MLB"},
        {"empty file", "", 2, "1-File's Signature must be MLB"},
        {"no tables", noTables, 2, "2-number of tables must be at least 1"},
        {"not a table", notATable, 2, "3-First Block must be a TABLE"},
    };
    for (const auto& c : cases) {
        dir.write("bad.mlb", c.bytes);
        TMlb2 table = SmallTable();
        table.MoveFirst();
        EXPECT_FALSE(table.LoadFromMLB(dir.path("bad.mlb"))) << c.what;
        EXPECT_EQ(table.LastErrorCode, c.code) << c.what;
        EXPECT_EQ(table.LastErrorText, c.text) << c.what;
        ExpectSameTable(table, SmallTable());
        EXPECT_EQ(table.CurrentRow(), 1) << c.what;
    }
    // A missing file fails to open, which gives code 3 instead of 2, and the rows are kept.
    TMlb2 table = SmallTable();
    EXPECT_FALSE(table.LoadFromMLB(dir.path("missing.mlb")));
    EXPECT_EQ(table.LastErrorCode, 3);
    EXPECT_EQ(table.LastErrorText, "4-Unable to open file for reading");
    EXPECT_EQ(table.RowCount(), 2);
}

// Every prefix from 3 bytes up to one byte short is rejected with code 2 and the same text, and
// the Kept field shows nothing of a half-read table is applied.
TEST_F(TableFiles, MlbCutShortAnywhereIsRejectedAndChangesNothing) {
    const std::string whole = SmallTableMlb();
    for (size_t length = 3; length < whole.size(); ++length) {
        dir.write("cut.mlb", whole.substr(0, length));
        TMlb2 table;
        table.AddField("Kept");
        EXPECT_FALSE(table.LoadFromMLB(dir.path("cut.mlb"))) << length;
        EXPECT_EQ(table.LastErrorCode, 2) << length;
        EXPECT_EQ(table.LastErrorText, "4-File is damaged or cut short") << length;
        EXPECT_EQ(table.GetFieldName(1), "Kept");
    }
}

TEST_F(TableFiles, MlbImpossibleLengthsAreRejected) {
    // A header with body length 0 followed by the two zero bytes; each case supplies the rest of
    // the body with a length or count that cannot fit the file.
    const std::string head = "MLB\x02\x02\x01\x01\x00\x00\x00\x00\x00"s + I32(0) + "\0\0"s;
    struct Case {
        const char* what;
        std::string rest;
    };
    const Case cases[] = {
        {"negative name length", I32(-1) + I32(0) + I32(0)},
        {"name longer than the file", I32(1 << 30) + "abc"},
        {"two billion fields", Str("") + I32(INT32_MAX) + I32(0) + "\0"s + Str("A")},
        {"two billion rows", Str("") + I32(1) + I32(INT32_MAX) + "\0"s + Str("A") + I32(4) + Str("")},
        {"negative cell length", Str("") + I32(1) + I32(1) + "\0"s + Str("A") + I32(4) + I32(-7)},
    };
    // Each case must fail with code 2 and leave SmallTable's two rows, so counts as large as
    // INT32_MAX are refused.
    for (const auto& c : cases) {
        dir.write("bad.mlb", head + c.rest);
        TMlb2 table = SmallTable();
        EXPECT_FALSE(table.LoadFromMLB(dir.path("bad.mlb"))) << c.what;
        EXPECT_EQ(table.LastErrorCode, 2) << c.what;
        EXPECT_EQ(table.RowCount(), 2) << c.what;
    }
}

// Four fields are declared, but NAME repeats Name apart from case and " " is blank, so the
// AddField rules drop both; their cells are dropped with them, which is why Email still gets its
// own value.
TEST_F(TableFiles, MlbRefusedFieldNamesTakeTheirCellsWithThem) {
    std::string body = "\0\0"s + Str("") + I32(4) + I32(1);
    body += "\0"s + Str("Name") + "\0"s + Str("NAME") + "\0"s + Str(" ") + "\0"s + Str("Email");
    body += I32(0) + Str("Ana") + Str("dup") + Str("blank") + Str("ana@example.org");
    dir.write("dup.mlb", "MLB\x02\x02\x01\x01\x00\x00\x00\x00\x00"s + I32(static_cast<int32_t>(body.size())) + body);
    TMlb2 table;
    ASSERT_TRUE(table.LoadFromMLB(dir.path("dup.mlb")));
    ASSERT_EQ(table.FieldCount(), 2);
    EXPECT_EQ(table.GetField("Name"), "Ana");
    EXPECT_EQ(table.GetField("Email"), "ana@example.org");
}

// ------------------------------------------------------ choice by kind ---

TEST_F(TableFiles, TheLastThreeLettersChooseTheFormat) {
    struct Case {
        const char* name;
        const char* startsWith;
    };
    const Case cases[] = {
        {"a.Mlb", "MLB"},      {"b.MLB", "MLB"},          {"cmlb", "MLB"},        {"d.dat", "Name;Age\r\n"},
        {"e", "Name;Age\r\n"}, {"f.csv", "Name;Age\r\n"}, {"g.TxT", "\"Name\";"},
    };
    for (const auto& c : cases) {
        TMlb2 table = SmallTable();
        ASSERT_TRUE(table.SaveToFile(dir.path(c.name))) << c.name;
        EXPECT_EQ(dir.read(c.name).rfind(c.startsWith, 0), 0u) << c.name;
        TMlb2 loaded;
        ASSERT_TRUE(loaded.LoadFromFile(dir.path(c.name))) << c.name;
        ExpectSameTable(loaded, SmallTable(), false);
    }
    EXPECT_EQ(TMlb2::FileKind("x.mlb"), "MLB");
    // A name shorter than three characters has no kind.
    EXPECT_EQ(TMlb2::FileKind("ab"), "");
}

// LoadFromFile resets LastErrorCode before choosing a reader, and the TXT reader sets none, so the
// 9 becomes 0.
TEST_F(TableFiles, LoadFromFileClearsAnEarlierError) {
    TMlb2 table;
    EXPECT_FALSE(table.LoadFromFile(dir.path("missing.txt")));
    table.LastErrorCode = 9;
    EXPECT_FALSE(table.LoadFromFile(dir.path("missing.txt")));
    EXPECT_EQ(table.LastErrorCode, 0); // the TXT reader sets no code of its own
}

// ---------------------------------------------------------------- CSV ---

TEST_F(TableFiles, CsvEscapesBackslashSeparatorAndLineBreaks) {
    TMlb2 table;
    table.AddField("Name");
    table.AddField("Note");
    table.AddRow();
    table.SetFieldAt(1, "a\\b;c");
    table.SetFieldAt(2, "x\r\ny\nz");
    ASSERT_TRUE(table.SaveToCSV(dir.path("t.csv")));
    EXPECT_EQ(dir.read("t.csv"), "Name;Note\r\na\\\\b\\;c;x\\nyz\r\n");

    TMlb2 loaded;
    ASSERT_TRUE(loaded.LoadFromCSV(dir.path("t.csv")));
    EXPECT_EQ(loaded.TableName, "t");
    EXPECT_EQ(loaded.GetCell(1, 1), "a\\b;c");
    EXPECT_EQ(loaded.GetCell(2, 1), "x\r\nyz"); // the lone LF is lost
}

TEST_F(TableFiles, CsvRoundTripOfRandomTables) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // CR and LF are left out of the alphabet so line breaks appear only as CRLF pairs, the one
        // form the escapes carry back unchanged.
        TMlb2 table = RandomTable(seed, AllBytesBut("\r\n"), true);
        table.CSVSeparator = seed % 2 ? ";" : ",";
        ASSERT_TRUE(table.SaveToCSV(dir.path("r.csv")));
        TMlb2 loaded;
        loaded.CSVSeparator = table.CSVSeparator;
        ASSERT_TRUE(loaded.LoadFromCSV(dir.path("r.csv")));
        // Rows whose cells are all blank are skipped on reading.
        TMlb2 expected;
        for (int k = 1; k <= table.FieldCount(); ++k)
            expected.AddField(table.GetFieldName(k));
        for (int r = 1; r <= table.RowCount(); ++r) {
            std::string line;
            for (int k = 1; k <= table.FieldCount(); ++k)
                line += table.GetCell(k, r);
            // Only single-field rows can be skipped: a blank or all-space cell gives a blank line,
            // while the line of a multi-field row still holds separators.
            if (line.find_first_not_of(' ') == std::string::npos && table.FieldCount() == 1)
                continue;
            expected.AddRow();
            for (int k = 1; k <= table.FieldCount(); ++k)
                expected.SetFieldAt(k, table.GetCell(k, r));
        }
        ExpectSameTable(loaded, expected);
    }
}

// Traced, the escapes case reads backslash-N as CRLF, backslash-q as q, a doubled backslash as one
// backslash, backslash-semicolon as a semicolon, and keeps the final lone backslash. In the third
// case the row values fill the kept fields in order, so y lands in B though its column is the
// blank name's; extra values are dropped and missing ones read as "".
TEST_F(TableFiles, CsvReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> fields;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"LF line ends and blank lines", "A;B\n1;2\n\n   \n3;4", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
        {"more values than fields", "A;B\r\n1;2;3;4\r\n5\r\n", {"A", "B"}, {{"1", "2"}, {"5", ""}}},
        {"blank and repeated names skipped", "A;;a; ;B\r\nx;y\r\n", {"A", "B"}, {{"x", "y"}}},
        {"escapes", "A\r\n\\N\\q\\\\\\;end\\\r\n", {"A"}, {{"\r\nq\\;end\\"}}},
        {"empty file", "", {}, {}},
        {"lone CR stays", "A\r\nx\ry\r\n", {"A"}, {{"x\ry"}}},
    };
    for (const auto& c : cases) {
        dir.write("in.csv", c.text);
        TMlb2 table;
        ASSERT_TRUE(table.LoadFromCSV(dir.path("in.csv"))) << c.what;
        ASSERT_EQ(table.FieldCount(), static_cast<int>(c.fields.size())) << c.what;
        for (size_t k = 0; k < c.fields.size(); ++k)
            EXPECT_EQ(table.GetFieldName(static_cast<int>(k) + 1), c.fields[k]) << c.what;
        ASSERT_EQ(table.RowCount(), static_cast<int>(c.rows.size())) << c.what;
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                EXPECT_EQ(table.GetCell(static_cast<int>(k) + 1, static_cast<int>(r) + 1), c.rows[r][k]) << c.what;
    }
}

// An empty or blank name and a missing file all give code 3 with this text, and the table keeps
// its two rows.
TEST_F(TableFiles, CsvOpenErrors) {
    for (const std::string& name : {""s, "   "s, dir.path("missing.csv")}) {
        TMlb2 table = SmallTable();
        EXPECT_FALSE(table.LoadFromCSV(name));
        EXPECT_EQ(table.LastErrorCode, 3);
        EXPECT_EQ(table.LastErrorText, "1-Unable to open the file for reading");
        EXPECT_EQ(table.RowCount(), 2);
    }
}

// ---------------------------------------------------------------- TXT ---

TEST_F(TableFiles, TxtQuotesStringCellsAndDoublesQuotes) {
    TMlb2 table;
    table.AddField("Name");
    table.AddField("Age");
    table.SetFieldType(2, "FLOAT");
    table.AddRow();
    table.SetFieldAt(1, "say \"hi\"; ok");
    table.SetFieldAt(2, "4.5");
    ASSERT_TRUE(table.SaveToTXT(dir.path("t.txt")));
    EXPECT_EQ(dir.read("t.txt"), "\"Name\";\"Age\"\r\n\"say \"\"hi\"\"; ok\";4.5\r\n");

    TMlb2 loaded;
    ASSERT_TRUE(loaded.LoadFromTXT(dir.path("t.txt")));
    EXPECT_EQ(loaded.TableName, "t");
    EXPECT_EQ(loaded.GetCell(1, 1), "say \"hi\"; ok");
    EXPECT_EQ(loaded.GetCell(2, 1), "4.5");
    EXPECT_EQ(loaded.GetFieldType(1), "STRING");
    EXPECT_EQ(loaded.GetFieldType(2), "STRING"); // only field 1 gets a type from the data
}

// All 256 byte values, CR, LF and NUL included, survive, since quoting covers separators and line
// breaks.
TEST_F(TableFiles, TxtRoundTripOfRandomStringTables) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TMlb2 table = RandomTable(seed, AllBytesBut(""), false);
        ASSERT_TRUE(table.SaveToTXT(dir.path("r.txt")));
        TMlb2 loaded;
        ASSERT_TRUE(loaded.LoadFromTXT(dir.path("r.txt")));
        ExpectSameTable(loaded, table);
    }
}

// In these cases field 1 ends FLOAT exactly when its data holds an unquoted value, and an empty
// quoted value later does not undo that. An unfinished header still gives its fields, an empty
// line makes an empty row, and a last line with no CR is dropped.
TEST_F(TableFiles, TxtReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> fields;
        std::vector<std::vector<std::string>> rows;
        const char* firstType;
    };
    const Case cases[] = {
        {"spaces outside quotes vanish", "A;B\r\na b;\" c \"\r\n", {"A", "B"}, {{"ab", " c "}}, "FLOAT"},
        {"empty line gives an empty row", "\"A\"\r\n\r\n\"x\"\r\n", {"A"}, {{""}, {"x"}}, "STRING"},
        {"last line without CR is dropped", "\"A\"\r\n\"x\"\r\n\"y\"", {"A"}, {{"x"}}, "STRING"},
        {"header without line end", "\"A\";\"B", {"A", "B"}, {}, "STRING"},
        {"quoted separators and line breaks", "A\r\n\"1;\r\n2\"\r\n", {"A"}, {{"1;\r\n2"}}, "STRING"},
        {"empty quoted keeps the type", "A;B\r\n7;1\r\n\"\";2\r\n", {"A", "B"}, {{"7", "1"}, {"", "2"}}, "FLOAT"},
        {"more values than fields", "A\r\n1;2;3\r\n", {"A"}, {{"1"}}, "FLOAT"},
        {"empty file", "", {}, {}, ""},
    };
    for (const auto& c : cases) {
        dir.write("in.txt", c.text);
        TMlb2 table;
        ASSERT_TRUE(table.LoadFromTXT(dir.path("in.txt"))) << c.what;
        ASSERT_EQ(table.FieldCount(), static_cast<int>(c.fields.size())) << c.what;
        for (size_t k = 0; k < c.fields.size(); ++k)
            EXPECT_EQ(table.GetFieldName(static_cast<int>(k) + 1), c.fields[k]) << c.what;
        EXPECT_EQ(table.GetFieldType(1), c.firstType) << c.what;
        ASSERT_EQ(table.RowCount(), static_cast<int>(c.rows.size())) << c.what;
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                EXPECT_EQ(table.GetCell(static_cast<int>(k) + 1, static_cast<int>(r) + 1), c.rows[r][k]) << c.what;
    }
}

TEST_F(TableFiles, TxtTokensCrossReadBlocks) {
    // Cells that straddle the 1000-byte read blocks, one with a doubled
    // quote split between two blocks.
    for (size_t pad = 990; pad < 1010; ++pad) {
        TMlb2 table;
        table.AddField("A");
        table.AddRow();
        const std::string cell = std::string(pad, 'x') + "\"" + std::string(1500, 'y');
        table.SetFieldAt(1, cell);
        ASSERT_TRUE(table.SaveToTXT(dir.path("long.txt")));
        TMlb2 loaded;
        ASSERT_TRUE(loaded.LoadFromTXT(dir.path("long.txt")));
        ASSERT_EQ(loaded.RowCount(), 1);
        ASSERT_EQ(loaded.GetCell(1, 1), cell) << pad;
    }
}

// A missing TXT file returns false but leaves LastErrorCode at 0 and the rows in place.
TEST_F(TableFiles, TxtMissingFileSetsNoError) {
    TMlb2 table = SmallTable();
    EXPECT_FALSE(table.LoadFromTXT(dir.path("missing.txt")));
    EXPECT_EQ(table.LastErrorCode, 0);
    EXPECT_EQ(table.RowCount(), 2);
}

// ----------------------------------------------------- rows, no fields ---

TEST_F(TableFiles, RowsWithoutFieldsAreWrittenAsEmptyLines) {
    TMlb2 table;
    table.AddRow();
    table.AddRow();
    ASSERT_TRUE(table.SaveToCSV(dir.path("n.csv")));
    EXPECT_EQ(dir.read("n.csv"), "\r\n\r\n\r\n");
    ASSERT_TRUE(table.SaveToTXT(dir.path("n.txt")));
    EXPECT_EQ(dir.read("n.txt"), "\r\n\r\n\r\n");
    TMlb2 fromTxt;
    ASSERT_TRUE(fromTxt.LoadFromTXT(dir.path("n.txt")));
    EXPECT_EQ(fromTxt.FieldCount(), 0);
    EXPECT_EQ(fromTxt.RowCount(), 2);
    ASSERT_TRUE(table.SaveToMLB(dir.path("n.mlb")));
    TMlb2 fromMlb;
    ASSERT_TRUE(fromMlb.LoadFromMLB(dir.path("n.mlb")));
    EXPECT_EQ(fromMlb.RowCount(), 2);
}

// -------------------------------------------------------------- saves ---

TEST_F(TableFiles, SavesLeaveTableCursorAndFlagsAlone) {
    // MoveToRow(7) sets both flags but leaves the cursor on row 1; each save must keep that state
    // and every cell.
    for (const char* name : {"s.mlb", "s.csv", "s.txt"}) {
        TMlb2 table = SmallTable();
        table.MoveToRow(1);
        table.MoveToRow(7); // both flags set, cursor on row 1
        ASSERT_TRUE(table.SaveToFile(dir.path(name)));
        EXPECT_EQ(table.CurrentRow(), 1);
        EXPECT_TRUE(table.BeginningOfFile && table.EndOfFile);
        ExpectSameTable(table, SmallTable());
    }
}

TEST_F(TableFiles, FailedSavesKeepTheOldFileWhole) {
    TMlb2 big;
    big.AddField("Name");
    // About 100 KB of cells, far beyond the 4 KB limit below, so each save fails partway through
    // writing.
    for (int i = 0; i < 2000; ++i) {
        big.AddRow();
        big.SetFieldAt(1, std::string(50, 'n'));
    }
    for (const char* name : {"book.mlb", "book.csv", "book.txt"}) {
        TMlb2 small = SmallTable();
        ASSERT_TRUE(small.SaveToFile(dir.path(name)));
        const std::string before = dir.read(name);
        {
            FileSizeLimit limit(4096); // the disk is full after 4 KB
            EXPECT_FALSE(big.SaveToFile(dir.path(name))) << name;
        }
        EXPECT_EQ(big.LastErrorCode, 3);
        EXPECT_EQ(big.LastErrorText, "2-Unable to write the file");
        // The earlier file's bytes must be unchanged after the failed save, and the check on the
        // folder's names shows no other file is left behind.
        EXPECT_EQ(dir.read(name), before) << name;
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"book.mlb", "book.csv", "book.txt"})); // no leftovers

    TMlb2 table = SmallTable();
    EXPECT_FALSE(table.SaveToMLB(dir.path("no-such-folder/book.mlb")));
    EXPECT_EQ(table.LastErrorCode, 3);
    // A missing folder fails at opening, with a different text from the write failure; the later
    // successful save resets LastErrorCode to 0.
    EXPECT_EQ(table.LastErrorText, "1-Unable to open the file for writing");
    ASSERT_TRUE(table.SaveToMLB(dir.path("book.mlb")));
    EXPECT_EQ(table.LastErrorCode, 0);
}

// Saving through a symbolic link writes the file it points to and leaves the link itself a link.
TEST_F(TableFiles, SaveThroughALinkReplacesTheLinkedFile) {
    std::filesystem::create_directory(dir.path("real"));
    TMlb2 table = SmallTable();
    ASSERT_TRUE(table.SaveToMLB(dir.path("real/book.mlb")));
    std::filesystem::create_symlink("real/book.mlb", dir.path("book.mlb"));
    table.TableName = "changed";
    ASSERT_TRUE(table.SaveToMLB(dir.path("book.mlb")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("book.mlb")));
    TMlb2 loaded;
    ASSERT_TRUE(loaded.LoadFromMLB(dir.path("real/book.mlb")));
    EXPECT_EQ(loaded.TableName, "changed");
}

// A folder at the path is neither replaced nor removed, and the save reports an open failure.
TEST_F(TableFiles, SaveOverAFolderFails) {
    std::filesystem::create_directory(dir.path("book.mlb"));
    TMlb2 table = SmallTable();
    EXPECT_FALSE(table.SaveToMLB(dir.path("book.mlb")));
    EXPECT_EQ(table.LastErrorCode, 3);
    EXPECT_EQ(table.LastErrorText, "1-Unable to open the file for writing");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("book.mlb")));
}

TEST_F(TableFiles, SavesKeepTheModeOfTheReplacedFile) {
    TMlb2 table = SmallTable();
    ASSERT_TRUE(table.SaveToMLB(dir.path("new.mlb")));
    // umask can only be read by setting it, so it is set and then restored at once; a new file
    // gets 0666 less that mask, and an existing file's 0640 survives a save.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(dir.path("new.mlb")).permissions(),
              static_cast<std::filesystem::perms>(0666 & ~mask));
    std::filesystem::permissions(dir.path("new.mlb"), static_cast<std::filesystem::perms>(0640));
    ASSERT_TRUE(table.SaveToMLB(dir.path("new.mlb")));
    EXPECT_EQ(std::filesystem::status(dir.path("new.mlb")).permissions(), static_cast<std::filesystem::perms>(0640));
}

} // namespace

namespace {

// An MLB file of a table with that many fields and rows, all cells empty.
std::string MlbOfShape(int fields, int rows) {
    // Every field is STRING with an empty cell, so each row's length is 4 per field: MlbOfShape(2,
    // 1) has one row of I32(8) and two Str("").
    std::string body = "\0\0"s + Str("") + I32(fields) + I32(rows);
    for (int k = 0; k < fields; ++k)
        body += "\x00"s + Str("f" + std::to_string(k));
    std::string row = I32(4 * fields);
    for (int k = 0; k < fields; ++k)
        row += Str("");
    for (int r = 0; r < rows; ++r)
        body += row;
    return "MLB\x02\x02\x01\x01\x00\x00\x00\x00\x00"s + I32(static_cast<int32_t>(body.size())) + body;
}

// A text file of that many fields (named f0, f1, ...) and rows, each row a
// single value.
std::string TextOfShape(int fields, int rows) {
    // The header names fields f0, f1 and so on; each row holds one value "x", so the cell count is
    // fields times rows.
    std::string text;
    for (int k = 0; k < fields; ++k)
        text += (k ? ";f" : "f") + std::to_string(k);
    text += "\r\n";
    for (int r = 0; r < rows; ++r)
        text += "x\r\n";
    return text;
}

} // namespace

TEST_F(TableFiles, ReadersRefuseTablesBeyondTheirBudgetsAndKeepTheTable) {
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        bool loads;
        int code; // of a refusal
        const char* text;
    };
    // MaxRows, MaxFields and MaxCells are each tested at or one past the limit.
    const int rows = TMlb2::MaxRows, fields = TMlb2::MaxFields;
    // With 100 fields, cellRows + 1 rows gives 100 * (MaxCells / 100 + 1) cells, which is always
    // more than MaxCells whatever the rounding.
    const int cellRows = static_cast<int>(TMlb2::MaxCells / 100);
    const char* mlbError = "4-Unable to open file for reading";
    const char* csvError = "1-Unable to open the file for reading";
    const Case cases[] = {
        {"MLB rows at the budget", "a.mlb", MlbOfShape(0, rows), true, 0, ""},
        {"MLB rows beyond it", "a.mlb", MlbOfShape(0, rows + 1), false, 3, mlbError},
        {"MLB fields at the budget", "a.mlb", MlbOfShape(fields, 1), true, 0, ""},
        {"MLB fields beyond it", "a.mlb", MlbOfShape(fields + 1, 1), false, 3, mlbError},
        {"MLB cells beyond the budget", "a.mlb", MlbOfShape(100, cellRows + 1), false, 3, mlbError},
        {"CSV rows at the budget", "a.csv", TextOfShape(1, rows), true, 0, ""},
        {"CSV rows beyond it", "a.csv", TextOfShape(1, rows + 1), false, 3, csvError},
        {"CSV fields beyond the budget", "a.csv", TextOfShape(fields + 1, 1), false, 3, csvError},
        {"CSV cells beyond the budget", "a.csv", TextOfShape(100, cellRows + 1), false, 3, csvError},
        {"TXT rows at the budget", "a.txt", TextOfShape(1, rows), true, 0, ""},
        {"TXT rows beyond it", "a.txt", TextOfShape(1, rows + 1), false, 0, ""},
        {"TXT fields beyond the budget", "a.txt", TextOfShape(fields + 1, 1), false, 0, ""},
        {"TXT cells beyond the budget", "a.txt", TextOfShape(100, cellRows + 1), false, 0, ""},
    };
    // MLB and CSV refusals give code 3 with their open-error texts, while TXT refusals only return
    // false; a refused load must leave SmallTable intact.
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        TMlb2 table = SmallTable();
        EXPECT_EQ(table.LoadFromFile(dir.path(c.name)), c.loads) << c.what;
        EXPECT_EQ(table.LastErrorCode, c.code) << c.what;
        EXPECT_EQ(table.LastErrorText, c.text) << c.what;
        if (c.loads) {
            EXPECT_GE(table.RowCount(), 1) << c.what;
        } else {
            ExpectSameTable(table, SmallTable());
        }
    }
}

// The file holds a text that would load as CSV or TXT, so each refusal comes from its size alone;
// the codes and texts match the budget refusals above.
TEST_F(TableFiles, FilesLargerThanTheBudgetAreNotRead) {
    const struct {
        const char* name;
        int code;
        const char* text;
    } cases[] = {{"big.mlb", 3, "4-Unable to open file for reading"},
                 {"big.csv", 3, "1-Unable to open the file for reading"},
                 {"big.txt", 0, ""}};
    for (const auto& c : cases) {
        dir.write(c.name, "Name\r\n");
        std::filesystem::resize_file(dir.path(c.name), TMlb2::MaxFileBytes + 1); // sparse: nothing is written
        TMlb2 table = SmallTable();
        EXPECT_FALSE(table.LoadFromFile(dir.path(c.name))) << c.name;
        EXPECT_EQ(table.LastErrorCode, c.code) << c.name;
        EXPECT_EQ(table.LastErrorText, c.text) << c.name;
        ExpectSameTable(table, SmallTable());
    }
}
