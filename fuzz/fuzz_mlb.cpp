// Fuzz target: the MLB table file reader over bytes from outside. A file it
// refuses must leave the table as it was; a file it takes must save and
// load back to the same table.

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

bool SameTable(const TMlb2& a, const TMlb2& b) {
    if (a.TableName != b.TableName || a.FieldCount() != b.FieldCount() || a.RowCount() != b.RowCount())
        return false;
    for (int k = 1; k <= a.FieldCount(); ++k) {
        if (a.GetFieldName(k) != b.GetFieldName(k) || a.GetFieldType(k) != b.GetFieldType(k))
            return false;
        for (int r = 1; r <= a.RowCount(); ++r)
            if (a.GetCell(k, r) != b.GetCell(k, r))
                return false;
    }
    return a.CurrentRow() == b.CurrentRow();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("mlb") + "in.mlb";
    const std::string output = fuzzfolder::Work("mlb") + "out.mlb";
    fuzzfolder::WriteFile(input, data, size);

    TMlb2 table;
    table.TableName = "before";
    table.AddField("Kept");
    table.AddRow();
    table.SetFieldAt(1, "cell");
    const TMlb2 before = table;
    if (!table.LoadFromMLB(input)) {
        if (table.LastErrorCode != 2 || !SameTable(table, before))
            __builtin_trap();
        return 0;
    }
    if (table.LastErrorCode != 0)
        __builtin_trap();
    if (!table.SaveToMLB(output))
        __builtin_trap();
    TMlb2 again;
    if (!again.LoadFromMLB(output) || !SameTable(table, again))
        __builtin_trap();
    return 0;
}
