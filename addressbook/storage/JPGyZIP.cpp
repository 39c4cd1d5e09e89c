#include "JPGyZIP.h"

#include "StorageFiles.h"
#include "files/SafeFile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace archive_limits;

constexpr std::size_t StreamBlock = 64 * 1024;

std::string EncodeI32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint8_t>(u >> (8 * i)));
    return out;
}

int32_t DecodeI32(const unsigned char* b) {
    const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return static_cast<int32_t>(u);
}

// A file descriptor closed with its owner.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ssize_t ReadSome(int fd, unsigned char* buffer, std::size_t size) {
    ssize_t n = 0;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// ------------------------------------------------------------ packing ---

class Deflater {
public:
    Deflater() { ok_ = deflateInit(&z_, Z_BEST_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (ok_)
            deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses input (all of it, or the end of the stream when finish is
    // set) and appends what comes out to the archive.
    bool Put(const unsigned char* input, std::size_t size, bool finish, files::ReplacementFile& out) {
        if (!ok_)
            return false;
        z_.next_in = const_cast<unsigned char*>(input);
        z_.avail_in = static_cast<uInt>(size);
        for (;;) {
            z_.next_out = buffer_;
            z_.avail_out = sizeof buffer_;
            const int result = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                return false;
            if (!out.Write(buffer_, sizeof buffer_ - z_.avail_out))
                return false;
            if (finish ? result == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0))
                return true;
        }
    }

private:
    z_stream z_{};
    bool ok_ = false;
    unsigned char buffer_[StreamBlock];
};

bool PackOneFile(const std::string& path, files::ReplacementFile& out) {
    // The file is found whatever the case of its name; it is stored under
    // the name it was given.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = path.substr(0, path.size() - name.size());
    const std::string found = folder + storage::ResolveNameInFolder(folder, name);
    FileHandle in(::open(found.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxEntryBytes)
        return false;
    if (name.empty() || name.size() > static_cast<size_t>(MaxNameLength))
        return false;
    const auto size = static_cast<int32_t>(st.st_size);
    if (!out.Write(EncodeI32(static_cast<int32_t>(name.size()))) || !out.Write(name) || !out.Write(EncodeI32(size)))
        return false;

    // Exactly the S bytes the file had when it was opened are packed; a
    // file that shrinks meanwhile is a failure.
    auto deflater = std::make_unique<Deflater>();
    std::vector<unsigned char> block(StreamBlock);
    int64_t left = size;
    while (left > 0) {
        const ssize_t n = ReadSome(in.get(), block.data(), static_cast<size_t>(std::min<int64_t>(left, StreamBlock)));
        if (n <= 0 || !deflater->Put(block.data(), static_cast<size_t>(n), false, out))
            return false;
        left -= n;
    }
    return deflater->Put(nullptr, 0, true, out);
}

// ---------------------------------------------------------- unpacking ---

// Reads the archive in blocks. The bytes of a block that one entry's stream
// did not need stay in the buffer for the next entry.
class ArchiveReader {
public:
    ArchiveReader(int fd, int64_t fileSize) : fd_(fd), fileSize_(fileSize), buffer_(ReadBlock) {}

    const unsigned char* Data() const { return buffer_.data() + pos_; }
    std::size_t Available() const { return fill_ - pos_; }
    void Consume(std::size_t n) {
        pos_ += n;
        consumed_ += static_cast<int64_t>(n);
    }
    // Archive bytes not yet taken by an entry.
    int64_t BytesLeft() const { return fileSize_ > consumed_ ? fileSize_ - consumed_ : 0; }

    // Reads the next block once the buffer is used up; false at the end.
    bool Refill() {
        if (Available() > 0)
            return true;
        pos_ = fill_ = 0;
        const ssize_t n = ReadSome(fd_, buffer_.data(), buffer_.size());
        if (n <= 0)
            return false;
        fill_ = static_cast<size_t>(n);
        return true;
    }

    bool ReadExact(void* target, std::size_t size) {
        auto* out = static_cast<unsigned char*>(target);
        while (size > 0) {
            if (!Refill())
                return false;
            const size_t n = std::min(size, Available());
            std::memcpy(out, Data(), n);
            Consume(n);
            out += n;
            size -= n;
        }
        return true;
    }

    bool ReadI32(int32_t& v) {
        unsigned char b[4];
        if (!ReadExact(b, sizeof b))
            return false;
        v = DecodeI32(b);
        return true;
    }

private:
    int fd_;
    int64_t fileSize_;
    std::vector<unsigned char> buffer_;
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    int64_t consumed_ = 0;
};

class Inflater {
public:
    Inflater() { ok_ = inflateInit(&z_) == Z_OK; }
    ~Inflater() {
        if (ok_)
            inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the stream that starts at the reader's position up to its
    // end (check value verified) into out. Stops as soon as the stream
    // gives more than expected bytes; true when it gave exactly that many.
    bool Run(ArchiveReader& in, int64_t expected, files::ReplacementFile& out) {
        if (!ok_)
            return false;
        int64_t written = 0;
        for (;;) {
            if (!in.Refill())
                return false; // the archive ends inside the stream
            z_.next_in = const_cast<unsigned char*>(in.Data());
            z_.avail_in = static_cast<uInt>(in.Available());
            z_.next_out = buffer_;
            z_.avail_out = sizeof buffer_;
            const int result = inflate(&z_, Z_NO_FLUSH);
            in.Consume(in.Available() - z_.avail_in);
            const size_t produced = sizeof buffer_ - z_.avail_out;
            written += static_cast<int64_t>(produced);
            if (written > expected || !out.Write(buffer_, produced))
                return false;
            if (result == Z_STREAM_END)
                return written == expected;
            if (result != Z_OK)
                return false; // damaged data, or no progress possible
        }
    }

private:
    z_stream z_{};
    bool ok_ = false;
    unsigned char buffer_[StreamBlock];
};

// The name an entry is written under: its final component, which must be
// a plain file name, so that no archive writes outside the target folder.
bool PlainFileName(const std::string& stored, std::string& name) {
    name = storage::FinalComponent(stored);
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

bool UnpackOneEntry(ArchiveReader& in, const std::string& folder) {
    int32_t nameLength = 0;
    if (!in.ReadI32(nameLength) || nameLength <= 0 || nameLength > MaxNameLength || nameLength > in.BytesLeft())
        return false;
    std::string stored(static_cast<size_t>(nameLength), '\0');
    int32_t size = 0;
    if (!in.ReadExact(stored.data(), stored.size()) || !in.ReadI32(size) || size < 0 || size > MaxEntryBytes ||
        size > in.BytesLeft() * MaxInflateRatio)
        return false;
    std::string name;
    if (!PlainFileName(stored, name))
        return false;
    files::ReplacementFile file(folder + storage::ResolveNameInFolder(folder, name));
    if (!file.IsOpen())
        return false;
    auto inflater = std::make_unique<Inflater>();
    return inflater->Run(in, size, file) && file.Commit();
}

bool UnpackEntries(ArchiveReader& in, const std::string& folder) {
    int32_t count = 0;
    if (!in.ReadI32(count))
        return false;
    if (count <= 0)
        return true;
    if (count > MaxEntries || count > in.BytesLeft() / SmallestEntry)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!UnpackOneEntry(in, folder))
            return false;
    return true;
}

} // namespace

bool PackFiles(const std::vector<std::string>& files, const std::string& archive) {
    if (files.empty() || files.size() > static_cast<size_t>(INT32_MAX))
        return false;
    files::ReplacementFile out(archive);
    if (!out.IsOpen() || !out.Write(EncodeI32(static_cast<int32_t>(files.size()))))
        return false;
    for (const auto& path : files)
        if (!PackOneFile(path, out))
            return false;
    return out.Commit();
}

bool UnpackFiles(const std::string& archive, const std::string& folder, const UnpackFailureReport& report) {
    auto fail = [&](UnpackFailure why) {
        if (report)
            report(why);
        return false;
    };
    FileHandle fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(UnpackFailure::CannotOpenArchive);
    std::string target = folder.empty() ? std::string("./") : folder;
    if (target.back() != '/')
        target += '/';
    ArchiveReader in(fd.get(), st.st_size);
    if (!UnpackEntries(in, target))
        return fail(UnpackFailure::RestoreError);
    return true;
}
