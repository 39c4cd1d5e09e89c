// Fuzz target: the CSV table reader over bytes from outside, then the CSV
// and TXT writers over what it read, and the readers over what they wrote.

#include "addressbook/storage/mlb2.h"
#include "fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Every row has one cell per field, and no reader makes more fields or
// rows than the input has bytes to name them.
void CheckShape(const TMlb2& table, size_t inputSize) {
    if (static_cast<size_t>(table.FieldCount()) > inputSize + 1 || static_cast<size_t>(table.RowCount()) > inputSize)
        __builtin_trap();
    for (int r = 1; r <= table.RowCount(); ++r)
        for (int k = 1; k <= table.FieldCount(); ++k)
            (void)table.GetCell(k, r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("csv") + "in.csv";
    fuzzfolder::WriteFile(input, data, size);
    TMlb2 table;
    // The first byte picks the separator, as a table may use any.
    if (size > 0 && data[0] == ',')
        table.CSVSeparator = ",";
    if (!table.LoadFromCSV(input))
        __builtin_trap();
    CheckShape(table, size);
    for (const char* name : {"out.csv", "out.txt"}) {
        const std::string output = fuzzfolder::Work("csv") + name;
        if (!table.SaveToFile(output))
            __builtin_trap();
        TMlb2 again;
        again.CSVSeparator = table.CSVSeparator;
        if (!again.LoadFromFile(output))
            __builtin_trap();
    }
    return 0;
}
