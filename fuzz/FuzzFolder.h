#pragma once
// A private work folder for a fuzz target whose code under test reads and
// writes files, and a checked file writer for the inputs.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzfolder {

// Saves sync their files to disk; in a memory-backed folder that costs
// nothing, so the fuzzer runs many more inputs.
inline std::filesystem::path MemoryBacked() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
}

// The target's folder, with a trailing '/', made on first use and removed
// when the process ends. Its name lives on the heap, never freed, so that
// the exit handler still finds it.
inline const std::string& Work(const char* targetName) {
    static const std::string* folder = [targetName] {
        std::string pattern = (MemoryBacked() / (std::string("parlora-fuzz-") + targetName + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return new std::string(pattern + "/");
    }();
    static const bool removeAtExit = [] { return std::atexit([] { std::filesystem::remove_all(*folder); }) == 0; }();
    (void)removeAtExit;
    return *folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
}

} // namespace fuzzfolder
