// Fuzz target: the TXT table reader over bytes from outside, then the TXT
// and CSV writers over what it read, and the readers over what they wrote.

#include "addressbook/storage/mlb2.h"
#include "fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("txt") + "in.txt";
    fuzzfolder::WriteFile(input, data, size);
    TMlb2 table;
    if (size > 0 && data[0] == ',')
        table.CSVSeparator = ",";
    if (!table.LoadFromTXT(input))
        __builtin_trap();
    // A field needs at least one byte of name, a row at least a line end.
    if (static_cast<size_t>(table.FieldCount()) > size || static_cast<size_t>(table.RowCount()) > size)
        __builtin_trap();
    for (int r = 1; r <= table.RowCount(); ++r)
        for (int k = 1; k <= table.FieldCount(); ++k)
            (void)table.GetCell(k, r);

    // Tables whose fields are all of type STRING write and read back whole.
    bool allStrings = true;
    for (int k = 1; k <= table.FieldCount(); ++k)
        allStrings = allStrings && table.GetFieldType(k) == "STRING";
    const std::string output = fuzzfolder::Work("txt") + "out.txt";
    if (!table.SaveToTXT(output))
        __builtin_trap();
    TMlb2 again;
    again.CSVSeparator = table.CSVSeparator;
    if (!again.LoadFromTXT(output))
        __builtin_trap();
    if (allStrings) {
        if (again.FieldCount() != table.FieldCount() || again.RowCount() != table.RowCount())
            __builtin_trap();
        for (int r = 1; r <= table.RowCount(); ++r)
            for (int k = 1; k <= table.FieldCount(); ++k)
                if (again.GetCell(k, r) != table.GetCell(k, r))
                    __builtin_trap();
    }
    if (!table.SaveToCSV(fuzzfolder::Work("txt") + "out.csv"))
        __builtin_trap();
    return 0;
}
