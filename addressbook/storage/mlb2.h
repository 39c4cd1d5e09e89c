#pragma once
// The table engine of the address book: one table of text cells in memory
// (named fields, rows, a cursor on one row), loaded and saved whole in one
// of three file formats chosen by the last three letters of the file name:
// the binary MLB format, CSV (backslash escapes) and TXT (quoting).
//
// Cells and names are byte strings in the ANSI code page (Windows-1252);
// no format converts or validates characters. Field positions and row
// numbers are 1-based in every argument.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value escaper of the CSV writer.
class TMlb2ParseCSV {
public:
    // CR becomes backslash + 'n', LF is dropped, a backslash is doubled and
    // the separator gets a backslash in front; all else is copied.
    std::string EscapeValue(std::string_view value, std::string_view separator) const;
};

class TMlb2 {
public:
    TMlb2();

    std::string TableName;
    std::string CSVSeparator = ";";    // first character separates values
    std::string QuoteSeparator = "\""; // first character quotes TXT values
    bool Distinct = false;             // stored only; no operation reads it
    bool BeginningOfFile = true;
    bool EndOfFile = true;
    int LastErrorCode = 0;
    std::string LastErrorText;

    void ClearTable();
    void ClearError();

    // Fields.
    bool AddField(const std::string& name);
    int FieldCount() const { return static_cast<int>(fieldNames_.size()); }
    std::string GetFieldName(int position) const;
    std::string GetFieldType(int position) const;
    void SetFieldType(int position, const std::string& type);

    // Rows and cursor.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return RowCount() < 1; }
    int CurrentRow() const { return cursor_ + 1; }
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MoveToRow(int row);
    bool AddRow();
    bool DeleteRow(int row);
    bool DeleteCurrentRow();

    // Cells.
    std::string GetField(const std::string& fieldName) const;
    bool SetField(const std::string& fieldName, const std::string& value);
    bool SetFieldAt(int position, const std::string& value);
    std::string GetCell(int position, int row) const;

    // Files. LoadFromFile and SaveToFile choose the format by the kind of
    // the name (its last three characters, upper-cased): "MLB", "TXT", and
    // "CSV" for every other kind.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName);
    bool LoadFromMLB(const std::string& fileName);
    bool SaveToMLB(const std::string& fileName);
    bool LoadFromCSV(const std::string& fileName);
    bool SaveToCSV(const std::string& fileName);
    bool LoadFromTXT(const std::string& fileName);
    bool SaveToTXT(const std::string& fileName);

    // The kind of a file name: its last three characters upper-cased, or
    // "" for a name shorter than three characters.
    static std::string FileKind(std::string_view fileName);

    // Budgets of the readers, far above any real address book, so that a
    // small hostile file (or a backup restoring one) cannot make a table
    // that fills the memory. A file beyond them is refused with the error of
    // a file that cannot be read, and the table stays as it was.
    static constexpr std::size_t MaxFileBytes = 16u * 1024u * 1024u;
    static constexpr int MaxRows = 100000;
    static constexpr int MaxFields = 1000;
    static constexpr std::size_t MaxCells = 1000000; // rows times fields

    // Whether a table of that shape is within the budgets.
    static bool WithinBudget(std::size_t fields, std::size_t rows);

private:
    using Row = std::vector<std::string>;

    int FieldIndex(const std::string& name) const;
    bool HasCurrentRow() const { return cursor_ >= 0 && cursor_ < RowCount(); }
    char Separator() const;
    char Quote() const;
    void SetError(int code, const char* text);
    bool WriteWholeFile(const std::string& fileName, const std::string& content);
    std::optional<std::string> EncodeMLB() const;
    std::string EncodeCSV() const;
    std::string EncodeTXT() const;
    static std::string TableNameFromFile(const std::string& fileName);

    std::vector<std::string> fieldNames_;
    std::vector<std::string> fieldTypes_;
    std::vector<Row> rows_;
    int cursor_ = -1;
    TMlb2ParseCSV parseCSV_;
};
