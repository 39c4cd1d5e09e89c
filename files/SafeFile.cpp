/*
 * Writes files so that a crash or an error never leaves a partly written replacement under the
 * target's name. FileWriter holds the resolved target, the open descriptor and the first failure.
 * Its Admit follows links and refuses directories, non-regular files and files without the owner's
 * write bit. ReplacementFile writes a locked private file beside the target, then syncs it,
 * renames it over the target and syncs the folder. GrowingFile writes in place into a file that it
 * first creates through ReplaceFile when the file is missing. Once a failure is recorded, every
 * later write is refused, and an optional hook is told each stage reached.
 */
#include "files/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// The hook is process-wide and atomic, so it can be set from any thread. Null means no call.
std::atomic<WriteHook> writeHook{nullptr};

void Reached(WriteStage stage, const std::string& target) {
    if (const WriteHook hook = writeHook.load())
        hook(stage, target);
}

// A private name is "." plus the target's name (at most 200 bytes), this mark and six letters, for
// example ".BugReport.log.part-Ab3xYz".
constexpr const char* PrivateMark = ".part-";
constexpr std::size_t RandomLetters = 6;
// Room for the dot, the mark and the letters within a 255-byte name.
constexpr std::size_t LongestNamePart = 200;
// Past this many hops FollowLinks fails with ELOOP.
constexpr int MostLinksFollowed = 40;

// The folder keeps its trailing slash so that folder + name joins directly. A bare name gives an
// empty folder, which callers treat as ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target with every symbolic link on its last component followed, so
// that a link is written through and stays a link. A link that points
// nowhere yet gives the file it would point at.
bool FollowLinks(const std::string& path, std::string& resolved, int& error) {
    resolved = path;
    for (int hops = 0; hops < MostLinksFollowed; ++hops) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        // readlink does not terminate the text, so only its returned length n is used.
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(resolved.c_str(), buffer.data(), buffer.size() - 1);
        if (n < 0) {
            error = errno;
            return false;
        }
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        // A relative link is taken from the link's own folder: "/a/b" pointing to "c" gives
        // "/a/c".
        resolved = link.front() == '/' ? link : FolderOf(resolved) + link;
    }
    error = ELOOP;
    return false;
}

// Writes all the bytes at the offset; false with errno set when the system
// wrote less (a full disk gives ENOSPC).
bool WriteWholeAt(int fd, std::uint64_t offset, const char* bytes, std::size_t size) {
    // pwrite takes an explicit offset, so the descriptor's position is never used. EINTR is
    // retried, and a short write continues: after 60 of 100 bytes, the remaining 40 go to offset +
    // 60.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Why an existing target may not be replaced or grown, as a failure with
// its reason; nothing when it may.
Failure RefusalOf(const std::string& target, const struct stat& st) {
    // The checks run in order: directory, then anything not regular (a FIFO or a device), then a
    // missing owner-write bit. An empty Failure means the target is allowed.
    Failure refusal;
    if (S_ISDIR(st.st_mode)) {
        refusal = {"Cannot replace file", target, EISDIR, {}};
    } else if (!S_ISREG(st.st_mode)) {
        refusal = {"Cannot replace file", target, 0, "It is not a regular file."};
    } else if ((st.st_mode & S_IWUSR) == 0) {
        refusal = {"Cannot replace file", target, 0, "The file is read-only."};
    }
    return refusal;
}

// The name of every private file of target, up to its random letters.
std::string PrivatePrefix(const std::string& target) {
    // 1 + 200 + 6 + 6 = 213 bytes, which stays under the 255-byte limit.
    return "." + NameOf(target).substr(0, LongestNamePart) + PrivateMark;
}

// Removes the private files that writers of target left when they died: a
// live writer holds a lock on its private file, a dead one no longer does.
void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = PrivatePrefix(target);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only names of exactly the prefix plus six letters are considered.
        if (name.size() != prefix.size() + RandomLetters || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + name;
        // O_NOFOLLOW keeps a link with a private name from being followed. O_NONBLOCK keeps a FIFO
        // from blocking the open, and the S_ISREG check below then skips it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // The non-blocking lock succeeds only when no live writer holds the file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates a new private file beside target with the mode the umask allows
// (the system applies it), locked for as long as it is open.
int CreatePrivate(const std::string& target, std::string& path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof letters counts the terminating zero, so the range is 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    const std::string prefix = FolderOf(target) + PrivatePrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        for (std::size_t i = 0; i < RandomLetters; ++i)
            path += letters[pick(random)];
        // O_EXCL turns a name already taken into EEXIST, which tries new letters up to 100 times.
        // Any other error stops the search.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

// Makes the renamed entry of the folder durable. A file system that cannot
// sync folders (EINVAL) has nothing more to do.
bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync on the folder's descriptor makes the rename itself durable.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

} // namespace

std::string Failure::Text() const {
    // The reason is preferred when it is set. Otherwise strerror's text for the error number
    // follows the action and the quoted file.
    return action + " \"" + file + "\". " + (reason.empty() ? std::string(std::strerror(error)) : reason);
}

void SetWriteHook(WriteHook hook) { writeHook.store(hook); }

// ----------------------------------------------------------- FileWriter ---

FileWriter::~FileWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

// target_ becomes the resolved path. On a link failure it keeps the given path so the message
// names it. A missing target (ENOENT) is admitted with exists false, while any other stat error
// fails.
bool FileWriter::Admit(const std::string& target, bool& exists, struct stat& status) {
    int error = 0;
    if (!FollowLinks(target, target_, error)) {
        target_ = target;
        return Fail("Cannot create file", error);
    }
    exists = ::stat(target_.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return Fail("Cannot open file", errno);
    if (exists)
        problem_ = RefusalOf(target_, status);
    return !problem_.failed();
}

// Only the first failure is kept. It always returns false, so callers can return Fail(...).
bool FileWriter::Fail(const char* action, int error) {
    if (!problem_.failed())
        problem_ = {action, target_, error, {}};
    return false;
}

// Writing stops after any failure, so no later write can land after a gap.
bool FileWriter::PutAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (fd_ < 0 || problem_.failed())
        return false;
    if (!WriteWholeAt(fd_, offset, static_cast<const char*>(data), size))
        return Fail("Error writing file", errno);
    return true;
}

// fd_ is reset before closing, so a second call does nothing. Nothing open counts as success.
bool FileWriter::CloseDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

// ------------------------------------------------------ ReplacementFile ---

ReplacementFile::ReplacementFile(const std::string& target) {
    bool exists = false;
    struct stat old {};
    if (!Admit(target, exists, old))
        return;
    // Leftovers of dead writers are removed before a new private file is added.
    RemoveLeftovers(target_);
    fd_ = CreatePrivate(target_, private_);
    if (fd_ < 0) {
        Fail("Cannot create file", errno);
        return;
    }
    if (exists) {
        // A replaced file keeps its owner where we may set it, and its mode.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd_, old.st_uid, old.st_gid);
        // & 07777 keeps the permission bits with setuid, setgid and sticky, and drops the
        // file-type bits.
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            Fail("Cannot create file", errno);
            Discard();
            return;
        }
    }
    Reached(WriteStage::Created, target_);
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Write(const void* data, std::size_t size) {
    if (!PutAt(written_, data, size))
        return false;
    // written_ is the offset of the next Write.
    written_ += size;
    Reached(WriteStage::Wrote, target_);
    return true;
}

bool ReplacementFile::Commit() {
    if (fd_ < 0 || problem_.failed()) {
        Discard();
        return false;
    }
    // The data is made durable and closed before the rename, so the target's name never points at
    // unsynced content.
    if (::fsync(fd_) != 0 || !CloseDescriptor()) {
        Fail("Error writing file", errno);
        Discard();
        return false;
    }
    Reached(WriteStage::Synced, target_);
    if (::rename(private_.c_str(), target_.c_str()) != 0) {
        Fail("Cannot replace file", errno);
        Discard();
        return false;
    }
    // Clearing private_ keeps Discard from unlinking what is now the target.
    private_.clear();
    Reached(WriteStage::Renamed, target_);
    // A failure here is reported although the target has already been replaced.
    if (!SyncFolder(FolderOf(target_)))
        return Fail("Error writing file", errno);
    return true;
}

void ReplacementFile::Discard() {
    CloseDescriptor();
    if (!private_.empty()) {
        ::unlink(private_.c_str());
        private_.clear();
    }
}

bool ReplaceFile(const std::string& target, std::string_view content, Failure* problem) {
    ReplacementFile file(target);
    // When the constructor failed, Write returns false through PutAt and Commit is skipped.
    // Problem() then holds the constructor's failure, and the destructor discards the private
    // file.
    const bool done = file.Write(content) && file.Commit();
    if (!done && problem)
        *problem = file.Problem();
    return done;
}

bool CopyFile(const std::string& source, const std::string& destination, std::size_t blockSize, Failure* problem) {
    auto fail = [problem](Failure why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail({"Cannot open file", source, errno, {}});
    ReplacementFile out(destination);
    // A block size of 0 is taken as 1.
    std::vector<char> block(blockSize > 0 ? blockSize : 1);
    bool readFailed = false;
    int readError = 0;
    // The loop ends at end of input (0), a read error or a failed write. It never runs when the
    // destination failed to open, and Commit then reports that failure.
    while (out.IsOpen()) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            readFailed = true;
            readError = errno;
        }
        if (n <= 0 || !out.Write(block.data(), static_cast<std::size_t>(n)))
            break;
    }
    ::close(in);
    // After a read failure, the private file is discarded by out's destructor.
    if (readFailed)
        return fail({"Cannot read file", source, readError, {}});
    if (!out.Commit())
        return fail(out.Problem());
    return true;
}

// ---------------------------------------------------------- GrowingFile ---

GrowingFile::GrowingFile(const std::string& target, std::string_view initialContent) {
    bool exists = false;
    struct stat st {};
    if (!Admit(target, exists, st))
        return;
    // A missing target is first created whole with initialContent. An existing target keeps its
    // content and initialContent is unused.
    if (!exists && !ReplaceFile(target_, initialContent, &problem_))
        return;
    // The open does not truncate. O_NONBLOCK keeps a FIFO swapped in under the name from blocking.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        Fail("Cannot open file", errno);
        return;
    }
    // What was opened is checked again: the name may have changed meanwhile.
    if (::fstat(fd_, &st) != 0) {
        Fail("Cannot open file", errno);
    } else if (Failure refusal = RefusalOf(target_, st); refusal.failed()) {
        problem_ = refusal;
    } else {
        // Appends start at the size found here.
        size_ = static_cast<std::uint64_t>(st.st_size);
        return;
    }
    CloseDescriptor();
}

bool GrowingFile::Append(const void* data, std::size_t size) {
    // Appends use pwrite at size_, not O_APPEND.
    if (!PutAt(size_, data, size))
        return false;
    size_ += size;
    Reached(WriteStage::Wrote, target_);
    return true;
}

bool GrowingFile::Settle(std::uint64_t offset, const void* data, std::size_t size) {
    // The range must lie within the bytes already in the file. The test avoids overflowing offset
    // + size: with size_ 100, offset 96 and size 4 pass, while size 5 gives EINVAL.
    if (fd_ >= 0 && (offset > size_ || size > size_ - offset))
        return Fail("Error writing file", EINVAL);
    return PutAt(offset, data, size);
}

bool GrowingFile::Sync() {
    if (fd_ < 0 || problem_.failed())
        return false;
    if (::fsync(fd_) != 0)
        return Fail("Error writing file", errno);
    Reached(WriteStage::Synced, target_);
    return true;
}

bool GrowingFile::Close() {
    const bool synced = Sync();
    const bool open = fd_ >= 0;
    if (!CloseDescriptor())
        return Fail("Error writing file", errno);
    // True only when a file was open, the sync succeeded and the close succeeded.
    return open && synced;
}

} // namespace files
