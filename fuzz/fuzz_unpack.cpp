// Fuzz target: the backup archive reader over bytes from outside. Whatever
// the archive holds, only plain files appear, only in the target folder,
// and no more bytes than deflate can make of the archive.

#include "addressbook/storage/JPGyZIP.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Saves sync their files to disk; in a memory-backed folder that costs
// nothing, so the fuzzer runs many more inputs.
fs::path MemoryBackedFolder() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// A private folder of this process, removed when it ends. Its name lives
// on the heap, never freed, so that the exit handler still finds it.
const std::string& WorkFolder() {
    static const std::string* folder = [] {
        std::string pattern = (MemoryBackedFolder() / "parlora-fuzz-unpack-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directory(pattern + "/target");
        return new std::string(pattern + "/");
    }();
    static const bool removeAtExit = [] { return std::atexit([] { fs::remove_all(*folder); }) == 0; }();
    (void)removeAtExit;
    return *folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = WorkFolder() + "in.plo";
    const std::string target = WorkFolder() + "target/";
    WriteFile(archive, data, size);
    UnpackFiles(archive, target);

    // Nothing beside the archive and the target folder.
    for (const auto& entry : fs::directory_iterator(WorkFolder())) {
        const std::string name = entry.path().filename().string();
        if (name != "in.plo" && name != "target")
            __builtin_trap();
    }
    uintmax_t written = 0;
    for (const auto& entry : fs::directory_iterator(target)) {
        if (!entry.is_regular_file() || entry.is_symlink())
            __builtin_trap();
        written += entry.file_size();
    }
    if (written > static_cast<uintmax_t>(size) * archive_limits::MaxInflateRatio)
        __builtin_trap();
    for (const auto& entry : fs::directory_iterator(target))
        fs::remove(entry.path());
    return 0;
}
