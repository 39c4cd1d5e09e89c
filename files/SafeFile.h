#pragma once
// Every file the program writes goes through here, so that a crash, a full
// disk or a failing device never leaves a cut or mixed file behind:
//
//  - ReplacementFile / ReplaceFile / CopyFile write the new content to a
//    hidden private file beside the target, check every write, sync the file,
//    rename it over the target and sync the folder. Until the rename the old
//    file is untouched; after it the new one is whole.
//  - GrowingFile appends to a file in place (a file that grows every second
//    cannot be rewritten beside each time) and settles a header written
//    earlier, then syncs.
//
// Common rules:
//  - a new file gets the mode the process's umask allows; a replaced file
//    keeps its mode (and owner, where the process may set it);
//  - a target that is a symbolic link is written where the link points, so
//    the link stays a link;
//  - a target whose mode has no write bit for its owner is refused (decided
//    by the mode bits, because root passes every access check), as is a
//    target that is not a regular file;
//  - the private file is named "." + target name + ".part-" + six characters.
//    A crash leaves at most such a hidden file; the next write of the same
//    target removes it once no live writer holds it.
//
// Plain C++ and POSIX: the audio library, the address book storage and the
// platform layer all use it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace files {

// Why a file operation failed: what was being done, to which file, and the
// system's error number (or a text of our own where the system has none).
struct Failure {
    std::string action; // "Cannot create file", "Error writing file", ...
    std::string file;
    int error = 0;      // errno; 0 when reason says it all
    std::string reason; // set where the system's text would mislead

    bool failed() const { return !action.empty(); }
    // "Cannot create file "/x/y.wav". No space left on device"
    std::string Text() const;
};

// The moments of a write, for tests that must stop a process inside one.
enum class WriteStage {
    Created, // the private file exists, nothing written yet
    Wrote,   // some bytes of the content are in the private file (or appended)
    Synced,  // the private file is complete and on disk, not yet renamed
    Renamed, // the target holds the new content; its folder is not synced yet
};
using WriteHook = void (*)(WriteStage stage, const std::string& target);
// Installs a function called at each stage of every write in this process
// (nullptr removes it). For tests only.
void SetWriteHook(WriteHook hook);

// What both kinds of writer share: the file written (links followed), its
// descriptor, and the first failure. After a failure every further write
// fails.
class FileWriter {
public:
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // False when the target is refused or could not be opened; Problem()
    // says why.
    bool IsOpen() const { return fd_ >= 0; }
    // The file written: the target with its symbolic links followed.
    const std::string& Target() const { return target_; }
    const Failure& Problem() const { return problem_; }

protected:
    FileWriter() = default;
    ~FileWriter();
    // Follows the links of target and checks that what it names may be
    // written; false (with the failure) when not. Sets exists and, when
    // the file exists, its status.
    bool Admit(const std::string& target, bool& exists, struct stat& status);
    bool Fail(const char* action, int error);
    bool PutAt(std::uint64_t offset, const void* data, std::size_t size);
    bool CloseDescriptor();

    std::string target_;
    int fd_ = -1;
    Failure problem_;
};

// The new content of a file, written beside it and put in its place by
// Commit. A ReplacementFile that is not committed removes its private file.
class ReplacementFile : public FileWriter {
public:
    explicit ReplacementFile(const std::string& target);
    ~ReplacementFile();

    // Appends bytes; false on any short or failed write (full disk, ...).
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Overwrites bytes written earlier, such as a header whose sizes are
    // known only at the end.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) { return PutAt(offset, data, size); }
    // Syncs the private file, renames it over the target and syncs the
    // folder. False (the target as it was, unless the folder sync failed)
    // when a step fails.
    bool Commit();
    // Removes the private file; the target stays as it was.
    void Discard();

    // The private file, for a writer that opens it by name itself (such as
    // a stream that seeks). Its bytes then reach the disk through Commit.
    const std::string& PrivatePath() const { return private_; }

private:
    std::string private_;
    std::uint64_t written_ = 0;
};

// Replaces the whole content of target.
bool ReplaceFile(const std::string& target, std::string_view content, Failure* problem = nullptr);

// Copies source to destination in blocks of blockSize bytes; the destination
// is either left as it was or replaced by a complete copy.
bool CopyFile(const std::string& source, const std::string& destination, std::size_t blockSize,
              Failure* problem = nullptr);

// A file that grows in place. Opening a missing file creates it, whole,
// with the initial content (its header), the way ReplaceFile does; an
// existing one is opened for writing at its end, under the same refusals.
class GrowingFile : public FileWriter {
public:
    GrowingFile(const std::string& target, std::string_view initialContent);

    // Writes bytes at the end of the file.
    bool Append(const void* data, std::size_t size);
    bool Append(std::string_view bytes) { return Append(bytes.data(), bytes.size()); }
    // Overwrites bytes inside the file, such as a header that counts what
    // was appended. Call it after the appended bytes it describes.
    bool Settle(std::uint64_t offset, const void* data, std::size_t size);
    // Puts everything written so far on disk.
    bool Sync();
    // Syncs and closes; false when either failed.
    bool Close();

    std::uint64_t Size() const { return size_; }

private:
    std::uint64_t size_ = 0;
};

} // namespace files
