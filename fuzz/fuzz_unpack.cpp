// Fuzz target: the backup archive reader over bytes from outside. Whatever
// the archive holds, only plain files appear, only in the target folder,
// and no more bytes than deflate can make of the archive. A restored table
// is loaded, as the address book window does after a restore.

#include "addressbook/storage/JPGyZIP.h"
#include "addressbook/storage/mlb2.h"
#include "fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = fuzzfolder::Work("unpack") + "in.plo";
    const std::string target = fuzzfolder::Work("unpack") + "target/";
    fuzzfolder::WriteFile(archive, data, size);
    fs::create_directory(target);
    UnpackFiles(archive, target);

    // Nothing beside the archive and the target folder.
    for (const auto& entry : fs::directory_iterator(fuzzfolder::Work("unpack"))) {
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
    TMlb2 table;
    table.LoadFromFile(target + "ADatabase.mlb");
    for (const auto& entry : fs::directory_iterator(target))
        fs::remove(entry.path());
    return 0;
}
