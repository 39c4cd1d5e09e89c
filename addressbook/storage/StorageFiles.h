#pragma once
// File helpers of the address book storage: whole-file reads, names that
// resolve without regard to case inside a folder, and a file that replaces
// its target only once it is complete.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

// The final component of a path: everything after the last '/', '\' or ':'.
std::string FinalComponent(std::string_view path);

// The folder part of a path, with its trailing separator ("" for a bare name).
std::string FolderOf(std::string_view path);

// Two names equal when their ASCII letters are compared without case.
bool SameNameWithoutCase(std::string_view a, std::string_view b);

// The name of an entry of folder that matches name without regard to case
// (the stored spelling); name itself when the folder holds no such entry.
std::string ResolveNameInFolder(const std::string& folder, const std::string& name);

// The whole content of a regular file, or nothing when it cannot be opened
// or read, or is larger than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// A new content for a file, written to a private file beside it (created
// exclusively, so no other file is ever reused) and renamed over the target
// by Commit, after it reached the disk. Until then the target is untouched;
// a PendingFile that is not committed removes its private file.
class PendingFile {
public:
    explicit PendingFile(std::string target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the private file could not be created.
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes; false on any short or failed write (full disk, ...).
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Syncs the private file and puts it in place of the target. False (and
    // the target untouched) when any step fails.
    bool Commit();
    // Removes the private file; the target stays as it was.
    void Discard();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
};

} // namespace storage
