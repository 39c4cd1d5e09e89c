/*
 * Implements the stream defaults, the buffered copy and the adapters declared in the header. The
 * base stream reports no position, moves no data (-1) and refuses a format. The child window,
 * combined chain and byte-stream adapters all forward to a stream they sit on, and each one clamps
 * byte counts and offsets to the signed 32-bit range those streams take.
 */
#include "audio/UDSStream.h"

#include "audio/UDSMemory.h"

#include <limits>

namespace {

// A byte stream moves at most a signed 32-bit count per call.
int32_t ByteCount(uint32_t size) {
    // For example, a size of 3000000000 yields 2147483647, so one call moves at most that many
    // bytes and the caller sees a short count.
    constexpr uint32_t most = uint32_t(std::numeric_limits<int32_t>::max());
    return int32_t(size > most ? most : size);
}

} // namespace

// ---- TDSStream ----

TDSStream::TDSStream() = default;

TDSStream::~TDSStream() = default;

int32_t TDSStream::GetPosition() { return -1; }

TDSFormat* TDSStream::GetFormat() { return nullptr; }

void TDSStream::SetFormat(const TDSFormat*) {
    RaiseDSError(std::string(ClassName()) + "Can't set a format in TDSStream");
}

int32_t TDSStream::Read(const TDSArea&) { return -1; }

int32_t TDSStream::Write(const TDSArea&) { return -1; }

bool TDSStream::Seek(const TDSSeek&) { return false; }

// Made at the first call and kept in FTStream, so every call returns the same adapter, and the
// adapter is destroyed with this stream.
TStream& TDSStream::AsTStream() {
    if (!FTStream)
        FTStream = std::make_unique<TStreamStream>(*this);
    return *FTStream;
}

bool TDSStream::Copy(TDSStream& source, TDSStream& destination) { return HDSStream::Copy(source, destination); }

// ---- HDSStream ----

bool HDSStream::CopyWithProgress(TDSStream& source, TDSStream& destination, TDSCopyProgress progress, void* userData) {
    // If the buffer did not get its full size, the copy fails before anything is read.
    TDSMemChunk buffer(CopyBufferSize);
    if (buffer.Size() != CopyBufferSize)
        return false;
    const TDSArea whole = buffer.Area();
    bool failed = false;
    uint64_t total = 0;
    // Each chunk must be written whole; a short write, or a progress callback returning false,
    // stops the copy as failed. With full 8192-byte reads of 20000 bytes, progress sees 8192,
    // 16384 and 20000.
    int32_t n = source.Read(whole);
    while (n > 0) {
        int32_t written = destination.Write(MakeArea(whole.Start, uint32_t(n)));
        if (written != n) {
            failed = true;
            break;
        }
        total += uint64_t(n);
        if (progress != nullptr && !progress(userData, total)) {
            failed = true;
            break;
        }
        n = source.Read(whole);
    }
    // A read of 0 is the normal end; a negative read means the source failed.
    if (!failed && n < 0)
        failed = true;
    return !failed;
}

bool HDSStream::Copy(TDSStream& source, TDSStream& destination) {
    return CopyWithProgress(source, destination, nullptr, nullptr);
}

bool HDSStream::HasFormat(TDSStream& stream) { return stream.GetFormat() != nullptr; }

// ---- TDSChildStream ----

TDSChildStream::TDSChildStream(TDSStream& parent, const TDSArea& area) : FParent(parent), FCursor(area, 0) {}

int32_t TDSChildStream::GetPosition() {
    FCursor.AssertValid();
    // A window larger than a signed 32-bit position reports the largest one.
    return FCursor.Position > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : int32_t(FCursor.Position);
}

// The parent seeks with a signed 32-bit offset, so a larger absolute position fails rather than
// wrapping.
bool TDSChildStream::SeekParentTo(uint64_t absolute) {
    if (absolute > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    return FParent.Seek(MakeSeek(int32_t(absolute), dsFromBeginning));
}

int32_t TDSChildStream::Read(const TDSArea& area) {
    // The absolute position is taken before ReadAdvance moves the cursor, so the parent is sought
    // to where this transfer begins; a count of 0 returns the end without touching the parent.
    uint64_t absolute = FCursor.Absolute();
    uint32_t n = FCursor.ReadAdvance(uint32_t(ByteCount(area.Size)));
    if (n == 0)
        return 0;
    if (!SeekParentTo(absolute))
        return -1;
    return FParent.Read(MakeArea(area.Start, n));
}

int32_t TDSChildStream::Write(const TDSArea& area) {
    if (area.Size == 0)
        return 0;
    uint32_t n = uint32_t(ByteCount(area.Size));
    uint64_t absolute = FCursor.Absolute();
    // Checked in 64 bits before the cursor moves: with absolute at 2147483000, a 1000-byte write
    // gives -1.
    if (absolute + n > uint64_t(std::numeric_limits<int32_t>::max()))
        return -1;
    FCursor.WriteAdvance(n);
    if (!SeekParentTo(absolute))
        return -1;
    return FParent.Write(MakeArea(area.Start, n));
}

// Moves only the cursor; the parent is sought at the next transfer.
bool TDSChildStream::Seek(const TDSSeek& seek) { return FCursor.Seek(seek); }

// ---- TDSCombinedStream ----

TDSCombinedStream::TDSCombinedStream(std::vector<std::unique_ptr<TDSStream>> streams) : FStreams(std::move(streams)) {
    // An empty list or a null entry raises, so Last() always has a stream to dereference.
    if (FStreams.empty())
        RaiseDSError();
    for (const auto& stream : FStreams)
        if (!stream)
            RaiseDSError();
}

TDSCombinedStream::~TDSCombinedStream() {
    // Popping from the back destroys the chain from the last stream to the first.
    while (!FStreams.empty())
        FStreams.pop_back();
}

bool TDSCombinedStream::Finish() {
    bool finished = true;
    for (auto stream = FStreams.rbegin(); stream != FStreams.rend(); ++stream)
        finished = (*stream)->Finish() && finished;
    return finished;
}

// ---- TDSTStream ----

TDSTStream::TDSTStream(TStream& stream) : FStream(stream) {}

TDSTStream::~TDSTStream() = default;

int32_t TDSTStream::GetPosition() {
    // Seeking by 0 from the current place reads the position without moving; a value outside the
    // signed 32-bit range gives -1.
    int64_t position = FStream.Seek(0, TStream::soCurrent);
    if (position < 0 || position > std::numeric_limits<int32_t>::max())
        return -1;
    return int32_t(position);
}

// Null raises; otherwise the stream keeps its own clone, and the caller still owns format.
void TDSTStream::SetFormat(const TDSFormat* format) {
    if (format == nullptr)
        RaiseDSError();
    FFormat.reset();
    FFormat = format->CloneFormat();
}

int32_t TDSTStream::Read(const TDSArea& area) { return FStream.Read(AreaBytes(area), ByteCount(area.Size)); }

int32_t TDSTStream::Write(const TDSArea& area) { return FStream.Write(AreaBytes(area), ByteCount(area.Size)); }

bool TDSTStream::Seek(const TDSSeek& seek) {
    int origin;
    switch (seek.Origin) {
    case dsFromBeginning: origin = TStream::soBeginning; break;
    case dsFromEnd: origin = TStream::soEnd; break;
    case dsFromCurrent: origin = TStream::soCurrent; break;
    default: RaiseDSError();
    }
    // Succeeds unless the byte stream reports -1.
    return FStream.Seek(seek.Offset, origin) != -1;
}

// ---- TStreamStream ----

int32_t TStreamStream::Read(void* buffer, int32_t count) {
    // Rejected before the conversion to uint32_t, which would turn a negative count into a huge
    // area.
    if (count < 0)
        return -1;
    return FStream.Read(MakeMemoryArea(buffer, uint32_t(count)));
}

int32_t TStreamStream::Write(const void* buffer, int32_t count) {
    if (count < 0)
        return -1;
    return FStream.Write(MakeMemoryArea(buffer, uint32_t(count)));
}

int64_t TStreamStream::Seek(int64_t offset, int origin) {
    TDSSeekOrigin dsOrigin;
    switch (origin) {
    case soBeginning: dsOrigin = dsFromBeginning; break;
    case soCurrent: dsOrigin = dsFromCurrent; break;
    case soEnd: dsOrigin = dsFromEnd; break;
    default: RaiseDSError();
    }
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        return -1;
    if (!FStream.Seek(MakeSeek(int32_t(offset), dsOrigin)))
        return -1;
    // This may be -1 for an audio stream that keeps no position.
    return FStream.GetPosition();
}
