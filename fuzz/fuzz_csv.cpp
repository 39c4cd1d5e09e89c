// Fuzz target: the CSV table reader over bytes from outside, then the CSV
// and TXT writers over what it read, and the readers over what they wrote.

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
        std::string pattern = (MemoryBackedFolder() / "parlora-fuzz-csv-XXXXXX").string();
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
    const std::string input = WorkFolder() + "in.csv";
    WriteFile(input, data, size);
    TMlb2 table;
    // The first byte picks the separator, as a table may use any.
    if (size > 0 && data[0] == ',')
        table.CSVSeparator = ",";
    if (!table.LoadFromCSV(input))
        __builtin_trap();
    CheckShape(table, size);
    for (const char* name : {"out.csv", "out.txt"}) {
        const std::string output = WorkFolder() + name;
        if (!table.SaveToFile(output))
            __builtin_trap();
        TMlb2 again;
        again.CSVSeparator = table.CSVSeparator;
        if (!again.LoadFromFile(output))
            __builtin_trap();
    }
    return 0;
}
