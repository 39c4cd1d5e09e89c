#pragma once
// The table component that a window owns: one table engine with its
// settings, and the name of the file the window works on. Setting the file
// name loads that file; Save writes the table back to it.

#include "mlb2.h"

#include <string>

class TMlbc {
public:
    TMlbc() = default;
    TMlbc(const TMlbc&) = delete;
    TMlbc& operator=(const TMlbc&) = delete;

    // Settings, forwarded to the engine.
    const std::string& CSVSeparator() const { return engine_.CSVSeparator; }
    void SetCSVSeparator(const std::string& value) { engine_.CSVSeparator = value; }
    bool Distinct() const { return engine_.Distinct; }
    void SetDistinct(bool value) { engine_.Distinct = value; }
    const std::string& QuoteSeparator() const { return engine_.QuoteSeparator; }
    void SetQuoteSeparator(const std::string& value) { engine_.QuoteSeparator = value; }
    bool BeginningOfFile() const { return engine_.BeginningOfFile; }
    void SetBeginningOfFile(bool value) { engine_.BeginningOfFile = value; }
    bool EndOfFile() const { return engine_.EndOfFile; }
    void SetEndOfFile(bool value) { engine_.EndOfFile = value; }

    // A name that is not empty is loaded first (whatever the outcome); the
    // name is kept in every case.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value);

    bool AddRow() { return engine_.AddRow(); }
    bool DeleteCurrentRow() { return engine_.DeleteCurrentRow(); }
    int RowCount() const { return engine_.RowCount(); }
    bool MoveToRow(int row) { return engine_.MoveToRow(row); }
    bool MoveFirst() { return engine_.MoveFirst(); }
    bool MoveNext() { return engine_.MoveNext(); }
    std::string GetField(const std::string& fieldName) const { return engine_.GetField(fieldName); }
    bool SetField(const std::string& fieldName, const std::string& value) { return engine_.SetField(fieldName, value); }
    bool LoadFromMLB(const std::string& fileName) { return engine_.LoadFromMLB(fileName); }
    bool SaveToFile(const std::string& fileName) { return engine_.SaveToFile(fileName); }
    bool SaveToMLB(const std::string& fileName) { return engine_.SaveToMLB(fileName); }
    // Writes the table to FileName; false without writing when it is empty.
    bool Save();

    TMlb2& Engine() { return engine_; }
    const TMlb2& Engine() const { return engine_; }

private:
    TMlb2 engine_;
    std::string fileName_;
};
