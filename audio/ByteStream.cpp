/*
 * Implements the stream classes over a POSIX file descriptor and over a growable byte vector; both
 * report failure as -1 and never throw. The file stream loops over partial reads and writes, so a
 * caller gets the full count except at end of file or on an error. The memory stream caps its size
 * and position at MaxSize.
 */
#include "audio/ByteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// fmCreate truncates an existing file and creates a missing one. The constructor's mode 0666
// matters only then, and the process umask narrows it.
int OpenFlags(TFileStream::Mode mode) {
    switch (mode) {
    case TFileStream::fmOpenRead: return O_RDONLY;
    case TFileStream::fmOpenWrite: return O_WRONLY;
    case TFileStream::fmOpenReadWrite: return O_RDWR;
    case TFileStream::fmCreate: return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

int WhenceOf(int origin) {
    switch (origin) {
    case TStream::soBeginning: return SEEK_SET;
    case TStream::soCurrent: return SEEK_CUR;
    case TStream::soEnd: return SEEK_END;
    }
    // -1 makes Seek reject an unknown origin before lseek is called.
    return -1;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, Mode mode) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts. A failed open leaves
    // FHandle at -1, which every method treats as closed.
    FHandle = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Close() {
    if (FHandle < 0)
        return true;
    int result = ::close(FHandle);
    // Reset even when close fails, so a second call and the destructor return true without closing
    // again.
    FHandle = -1;
    return result == 0;
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (FHandle < 0 || count < 0)
        return -1;
    int32_t done = 0;
    // Interrupted calls are retried. An error after some bytes returns those bytes, so -1 means
    // nothing was read. A zero read is end of file, so a short count means the end was reached.
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<uint8_t*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
        done += int32_t(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (FHandle < 0 || count < 0)
        return -1;
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write also counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return done > 0 ? done : -1;
        done += int32_t(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    int whence = WhenceOf(origin);
    if (FHandle < 0 || whence < 0)
        return -1;
    off_t result = ::lseek(FHandle, off_t(offset), whence);
    return result < 0 ? -1 : int64_t(result);
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count < 0)
        return -1;
    // After a Seek past the end, available is negative and the read returns 0, as at end of
    // stream.
    int64_t available = int64_t(FBytes.size()) - FPosition;
    if (available <= 0 || count == 0)
        return 0;
    int32_t n = available < count ? int32_t(available) : count;
    std::memcpy(buffer, FBytes.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count < 0 || FPosition + count > MaxSize)
        return -1;
    if (count == 0)
        return 0;
    // Example: 10 bytes held, position 20, write 4: the vector grows to 24, bytes 10 to 19 are
    // zero, and bytes 20 to 23 take the data.
    if (FPosition + count > int64_t(FBytes.size()))
        FBytes.resize(size_t(FPosition + count), 0);
    std::memcpy(FBytes.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = FPosition; break;
    case soEnd: base = int64_t(FBytes.size()); break;
    default: return -1;
    }
    // The first test rejects a sum above MaxSize before the addition can overflow. Example: 100
    // bytes, soEnd, offset -150 gives -50, so Seek returns -1 with the position unchanged.
    if ((offset > 0 && base > MaxSize - offset) || base + offset < 0 || base + offset > MaxSize)
        return -1;
    FPosition = base + offset;
    return FPosition;
}
