// Fuzz target: the MLB table file reader over bytes from outside. A file it
// refuses must leave the table as it was; a file it takes must save and
// load back to the same table.

#include "addressbook/storage/mlb2.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Saves sync their files to disk; in a memory-backed folder that costs
// nothing, so the fuzzer runs many more inputs.
std::filesystem::path MemoryBackedFolder() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
}

// A private folder of this process, removed when it ends. Its name lives
// on the heap, never freed, so that the exit handler still finds it.
const std::string& WorkFolder() {
    static const std::string* folder = [] {
        std::string pattern = (MemoryBackedFolder() / "parlora-fuzz-mlb-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return new std::string(pattern + "/");
    }();
    static const bool removeAtExit = [] { return std::atexit([] { std::filesystem::remove_all(*folder); }) == 0; }();
    (void)removeAtExit;
    return *folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
}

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
    const std::string input = WorkFolder() + "in.mlb";
    const std::string output = WorkFolder() + "out.mlb";
    WriteFile(input, data, size);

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
