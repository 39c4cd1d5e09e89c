/*
 * Multimedia file I/O in which every read, write and seek goes as a message through DSMMIOProc,
 * which turns it into a call on the TDSTStream held by the handle's TDSMMIOIOProc and keeps
 * lDiskOffset as the handle's position. Open builds a file stream and its adapter and then calls
 * OpenStream, which works on any TDSTStream. Chunk creation writes a header whose size is 0 and
 * records the data offset. Ascend then either patches that size and pads the data to even length,
 * or simply skips past a chunk that was found. Search walks chunk headers forward, and
 * TDSMMIOStream exposes a handle, owned or borrowed, as an audio stream.
 */
#include "audio/UDSMMIO.h"

#include "audio/WaveFormatRecord.h"

#include <limits>

namespace {

// Largest offset accepted anywhere here, because stream seeks take an int32 offset.
constexpr int64_t MaxOffset = std::numeric_limits<int32_t>::max();

// Puts the first character in the lowest byte, the same order StringToFourCC uses.
uint32_t FourCC(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
           (uint32_t(uint8_t(text[3])) << 24);
}

const uint32_t RiffId = FourCC("RIFF");

// Chunk data takes an even number of bytes: a size of 5 occupies 6, and a size of 6 stays 6.
int64_t RoundUpToEven(int64_t n) { return n + (n & 1); }

bool FitsOffset(int64_t offset) { return offset >= 0 && offset <= MaxOffset; }

// The stream-side seek of the I/O procedure.
bool StreamSeek(TDSTStream& stream, intptr_t offset, TDSSeekOrigin origin) {
    // intptr_t can be wider than TDSSeek's int32 offset, so larger values fail here instead of
    // being truncated.
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        return false;
    return stream.Seek(MakeSeek(int32_t(offset), origin));
}

} // namespace

// ---- TDSMMIOModes ----

TDSMMIOModes::TDSMMIOModes(std::initializer_list<TDSMMIOMode> modes) {
    // Each mode sets the bit at its enum value, so {dsmRead, dsmWrite} gives 0b011.
    for (TDSMMIOMode mode : modes)
        FBits |= uint8_t(1u << mode);
}

// Flags from several modes are ORed. AccessRead is 0, so dsmRead with dsmWrite gives access 0x1,
// while dsmWrite with dsmReadWrite gives 0x3, which Open and OpenStream refuse.
uint32_t TDSMMIOModes::OpenFlags() const {
    uint32_t flags = 0;
    if (Has(dsmRead))
        flags |= AccessRead | DenyWrite;
    if (Has(dsmWrite))
        flags |= AccessWrite | Create | Exclusive;
    if (Has(dsmReadWrite))
        flags |= AccessReadWrite | Exclusive;
    return flags;
}

// ---- the I/O procedure ----

int64_t DSMMIOProc(TDSMMIOInfo& info, uint32_t message, intptr_t param1, intptr_t param2) {
    TDSMMIOIOProc* proc = info.UserProc;
    // A null procedure means the handle has been closed, so every message then does nothing and
    // returns 0.
    if (proc == nullptr)
        return 0;
    TDSTStream& stream = proc->Stream;
    switch (message) {
    case dsmioOpen: info.lDiskOffset = 0; return 0;
    case dsmioClose:
        // UserProc is cleared before the delete, so later messages hit the null check instead of
        // the freed procedure.
        info.UserProc = nullptr;
        delete proc;
        return 0;
    case dsmioRead:
    case dsmioWrite:
    case dsmioWriteFlush: {
        // The count must fit the uint32 area size and the int32 result, so a negative or oversized
        // count fails as -1.
        if (param2 < 0 || param2 > MaxOffset)
            return -1;
        TDSArea area = MakeArea(uintptr_t(param1), uint32_t(param2));
        // dsmioWriteFlush is handled as a plain write. A -1 result leaves the tracked offset
        // unchanged.
        int32_t result = message == dsmioRead ? stream.Read(area) : stream.Write(area);
        if (result != -1)
            info.lDiskOffset += result;
        return result;
    }
    case dsmioSeek:
        // Origins 0, 1 and 2 are beginning, current and end. From current at offset 100, a seek of
        // +20 returns 120. From the end, the position is read back from the stream, because the
        // length is not known here.
        switch (param2) {
        case 0:
            if (!StreamSeek(stream, param1, dsFromBeginning))
                return -1;
            info.lDiskOffset = param1;
            return param1;
        case 1:
            if (!StreamSeek(stream, param1, dsFromCurrent))
                return -1;
            info.lDiskOffset += param1;
            return info.lDiskOffset;
        case 2:
            if (!StreamSeek(stream, param1, dsFromEnd))
                return -1;
            info.lDiskOffset = stream.GetPosition();
            return info.lDiskOffset;
        default: return 0;
        }
    // Unknown origins and unknown messages return 0 and move nothing.
    default: return 0;
    }
}

// ---- TDSMMIO ----

std::unique_ptr<TDSMMIO> TDSMMIO::Open(const std::string& fileName, TDSMMIOModes mode) {
    const uint32_t flags = mode.OpenFlags();
    TFileStream::Mode fileMode;
    // The low two bits hold the access. Create, which only dsmWrite sets, chooses fmCreate over
    // opening an existing file.
    switch (flags & 0x3) {
    case TDSMMIOModes::AccessRead: fileMode = TFileStream::fmOpenRead; break;
    case TDSMMIOModes::AccessWrite:
        fileMode = (flags & TDSMMIOModes::Create) ? TFileStream::fmCreate : TFileStream::fmOpenWrite;
        break;
    case TDSMMIOModes::AccessReadWrite:
        fileMode = (flags & TDSMMIOModes::Create) ? TFileStream::fmCreate : TFileStream::fmOpenReadWrite;
        break;
    default: return nullptr;
    }
    auto file = std::make_unique<TFileStream>(fileName, fileMode);
    if (!file->IsOpen())
        return nullptr;
    // The procedure will refer to this adapter, and the adapter to the file. Both move into the
    // handle only once OpenStream succeeds; on an earlier return the unique_ptrs destroy them.
    auto fileStream = std::make_unique<TDSTStream>(*file);
    std::unique_ptr<TDSMMIO> mmio = OpenStream(*fileStream, mode);
    if (!mmio)
        return nullptr;
    mmio->FFile = std::move(file);
    mmio->FFileStream = std::move(fileStream);
    return mmio;
}

std::unique_ptr<TDSMMIO> TDSMMIO::OpenStream(TDSTStream& stream, TDSMMIOModes mode) {
    // A request for write and read-write access together is refused.
    if ((mode.OpenFlags() & 0x3) == 0x3)
        return nullptr;
    std::unique_ptr<TDSMMIO> mmio(new TDSMMIO());
    mmio->FInfo.UserProc = new TDSMMIOIOProc(stream);
    mmio->FOpen = true;
    DSMMIOProc(mmio->FInfo, dsmioOpen, 0, 0);
    return mmio;
}

TDSMMIO::~TDSMMIO() { CloseHandle(); }

// FOpen is cleared first, so Close followed by the destructor closes only once. The procedure is
// deleted before the adapter it refers to, and the adapter before the file it wraps.
bool TDSMMIO::CloseHandle() {
    if (!FOpen)
        return true;
    FOpen = false;
    DSMMIOProc(FInfo, dsmioClose, 0, 0);
    FFileStream.reset();
    bool closed = true;
    // A handle made by OpenStream has no file, so closing it reports success.
    if (FFile)
        closed = FFile->Close();
    FFile.reset();
    return closed;
}

void TDSMMIO::Close() {
    if (!CloseHandle())
        RaiseDSError();
}

int64_t TDSMMIO::IORead(void* buffer, uint32_t count) {
    if (!FOpen)
        return -1;
    return DSMMIOProc(FInfo, dsmioRead, reinterpret_cast<intptr_t>(buffer), intptr_t(count));
}

int64_t TDSMMIO::IOWrite(const void* buffer, uint32_t count) {
    if (!FOpen)
        return -1;
    return DSMMIOProc(FInfo, dsmioWrite, reinterpret_cast<intptr_t>(buffer), intptr_t(count));
}

int64_t TDSMMIO::IOSeek(int64_t offset, int origin) {
    if (!FOpen)
        return -1;
    return DSMMIOProc(FInfo, dsmioSeek, intptr_t(offset), origin);
}

int32_t TDSMMIO::Read(const TDSArea& area) {
    int64_t result = IORead(AreaBytes(area), area.Size);
    // Only -1 raises; a short read or write returns its smaller count.
    if (result == -1)
        RaiseDSError();
    return int32_t(result);
}

int32_t TDSMMIO::Write(const TDSArea& area) {
    int64_t result = IOWrite(AreaBytes(area), area.Size);
    if (result == -1)
        RaiseDSError();
    return int32_t(result);
}

int32_t TDSMMIO::Seek(const TDSSeek& seek) {
    int origin;
    switch (seek.Origin) {
    case dsFromBeginning: origin = 0; break;
    case dsFromEnd: origin = 2; break;
    case dsFromCurrent: origin = 1; break;
    default: RaiseDSError();
    }
    int64_t result = IOSeek(seek.Offset, origin);
    // A position past MaxOffset cannot be returned as an int32, so it raises as well.
    if (result == -1 || result > MaxOffset)
        RaiseDSError();
    return int32_t(result);
}

bool TDSMMIO::WriteChunkHeader(uint32_t ckid, uint32_t cksize) {
    uint8_t header[8];
    WaveFormatRecord::Store32(header, ckid);
    WaveFormatRecord::Store32(header + 4, cksize);
    // True only when all 8 bytes were written: the id, then the size.
    return IOWrite(header, 8) == 8;
}

std::unique_ptr<TDSRiffChunk> TDSMMIO::CreateRiff(uint32_t formType) {
    int64_t start = IOTell();
    // The header and the form type take 12 bytes, and all of them must stay addressable. Starting
    // at 0, the type occupies bytes 8 to 11 and dwDataOffset is 8, so the final size counts the
    // type.
    if (start < 0 || !FitsOffset(start + 12))
        RaiseDSError();
    auto chunk = std::make_unique<TDSRiffChunk>(RiffId, formType);
    uint8_t type[4];
    WaveFormatRecord::Store32(type, formType);
    if (!WriteChunkHeader(RiffId, 0) || IOWrite(type, 4) != 4)
        RaiseDSError();
    // The form type is the first four bytes of the RIFF chunk's data.
    chunk->dwDataOffset = uint32_t(start + 8);
    chunk->dwFlags = dsmChunkCreated;
    return chunk;
}

std::unique_ptr<TDSRiffChunk> TDSMMIO::CreateChunk(const TDSRiffChunk& parent, uint32_t ckid) {
    int64_t start = IOTell();
    if (start < 0 || !FitsOffset(start + 8))
        return nullptr;
    if (!WriteChunkHeader(ckid, 0))
        return nullptr;
    // A child chunk takes its parent's form type.
    auto chunk = std::make_unique<TDSRiffChunk>(ckid, parent.fccType);
    chunk->dwDataOffset = uint32_t(start + 8);
    chunk->dwFlags = dsmChunkCreated;
    return chunk;
}

bool TDSMMIO::Search(const TDSRiffChunk* parent, uint32_t ckid, bool findRiff, TDSRiffChunk& found) {
    int64_t position = IOTell();
    if (position < 0)
        return false;
    // Without a parent, the search is bounded only by MaxOffset and the first header read that
    // fails. With a parent whose data starts at 12 with size 100, the end is 112, and a header at
    // 108 no longer fits.
    const int64_t end = parent != nullptr ? int64_t(parent->dwDataOffset) + parent->cksize : MaxOffset;
    // Every step reads a header and moves forward by at least its 8 bytes,
    // so the search ends at the parent's end or the end of the file.
    while (position + 8 <= end) {
        uint8_t header[8];
        if (IORead(header, 8) != 8)
            return false;
        const uint32_t id = WaveFormatRecord::Load32(header);
        const uint32_t size = WaveFormatRecord::Load32(header + 4);
        // In RIFF mode, ckid is compared with the form type that follows a RIFF header. A RIFF
        // chunk of another type is skipped whole.
        if (findRiff && id == RiffId) {
            uint8_t type[4];
            if (IORead(type, 4) != 4)
                return false;
            if (WaveFormatRecord::Load32(type) == ckid) {
                found = TDSRiffChunk(RiffId, ckid);
                found.cksize = size;
                // The data offset points at the form type, as in CreateRiff, and the position is
                // left just after that type.
                found.dwDataOffset = uint32_t(position + 8);
                return true;
            }
        } else if (!findRiff && id == ckid) {
            found = TDSRiffChunk(ckid, parent != nullptr ? parent->fccType : 0);
            found.cksize = size;
            // The position is left at the start of the chunk's data.
            found.dwDataOffset = uint32_t(position + 8);
            return true;
        }
        // The next header follows the padded data: a header at 12 with size 5 leads to 12 + 8 + 6
        // = 26. The absolute seek lands there whether or not a form type was read.
        const int64_t next = position + 8 + RoundUpToEven(size);
        if (!FitsOffset(next) || IOSeek(next, 0) != next)
            return false;
        position = next;
    }
    return false;
}

std::unique_ptr<TDSRiffChunk> TDSMMIO::DescendRiff(uint32_t formType) {
    TDSRiffChunk found;
    if (!Search(nullptr, formType, true, found))
        return nullptr;
    return std::make_unique<TDSRiffChunk>(found);
}

std::unique_ptr<TDSRiffChunk> TDSMMIO::FindChunk(const TDSRiffChunk& parent, uint32_t ckid) {
    // Seek raises when the position cannot be read, so the position of a failed search can always
    // be restored.
    const int32_t start = Seek(MakeSeek(0, dsFromCurrent));
    TDSRiffChunk found;
    if (Search(&parent, ckid, false, found))
        return std::make_unique<TDSRiffChunk>(found);
    if (IOSeek(start, 0) != start)
        RaiseDSError();
    return nullptr;
}

bool TDSMMIO::AscendFromCreated(TDSRiffChunk& chunk) {
    const int64_t position = IOTell();
    // The data written is everything between the data offset and the current position, so the
    // position cannot lie before the data.
    if (position < int64_t(chunk.dwDataOffset))
        return false;
    const int64_t size = position - chunk.dwDataOffset;
    if (size > int64_t(std::numeric_limits<uint32_t>::max()))
        return false;
    // An odd size gets one pad byte, which cksize does not count. With 7 bytes of data, 7 is
    // stored and the position ends at data offset + 8.
    if (size & 1) {
        const uint8_t pad = 0;
        if (IOWrite(&pad, 1) != 1)
            return false;
    }
    chunk.cksize = uint32_t(size);
    uint8_t field[4];
    WaveFormatRecord::Store32(field, chunk.cksize);
    // The size field is the 4 bytes just before the data. The method seeks back to patch it, then
    // forward past the padded data.
    const int64_t sizeField = int64_t(chunk.dwDataOffset) - 4;
    if (IOSeek(sizeField, 0) != sizeField || IOWrite(field, 4) != 4)
        return false;
    const int64_t after = chunk.dwDataOffset + RoundUpToEven(size);
    return FitsOffset(after) && IOSeek(after, 0) == after;
}

bool TDSMMIO::AscendFromEntered(const TDSRiffChunk& chunk) {
    // A found chunk's size is already known, so ascent only seeks past its padded data and writes
    // nothing.
    const int64_t after = chunk.dwDataOffset + RoundUpToEven(chunk.cksize);
    return FitsOffset(after) && IOSeek(after, 0) == after;
}

bool TDSMMIO::Ascend(std::unique_ptr<TDSRiffChunk> chunk) {
    // The record is taken by value and destroyed on return, whatever the outcome.
    if (!chunk || !FOpen)
        return false;
    if (chunk->dwFlags & dsmChunkCreated)
        return AscendFromCreated(*chunk);
    return AscendFromEntered(*chunk);
}

uint32_t TDSMMIO::StringToFourCC(const std::string& text) {
    uint32_t code = 0;
    // A text shorter than four characters leaves the high bytes zero; a longer one is cut to four.
    for (size_t i = 0; i < 4 && i < text.size(); ++i)
        code |= uint32_t(uint8_t(text[i])) << (8 * i);
    return code;
}

// ---- TDSMMIOStream ----

TDSMMIOStream::TDSMMIOStream(TDSMMIO& mmio) : FMMIO(mmio) {}

// FOwned is declared before FMMIO, so it is initialised first and the reference binds to the owned
// handle.
TDSMMIOStream::TDSMMIOStream(std::unique_ptr<TDSMMIO> mmio) : FOwned(std::move(mmio)), FMMIO(*FOwned) {}

TDSMMIOStream::~TDSMMIOStream() = default;

void TDSMMIOStream::CloseOwned() {
    // A borrowed handle is left open. An owned one otherwise closes in its destructor, which
    // ignores errors.
    if (FOwned)
        FOwned->Close();
}

std::unique_ptr<TDSMMIOStream> TDSMMIOStream::OpenFile(const std::string& fileName, TDSMMIOModes mode) {
    std::unique_ptr<TDSMMIO> mmio = TDSMMIO::Open(fileName, mode);
    if (!mmio)
        return nullptr;
    return std::make_unique<TDSMMIOStream>(std::move(mmio));
}

std::unique_ptr<TDSMMIOStream> TDSMMIOStream::OpenOnStream(TDSTStream& stream, TDSMMIOModes mode) {
    std::unique_ptr<TDSMMIO> mmio = TDSMMIO::OpenStream(stream, mode);
    if (!mmio)
        return nullptr;
    return std::make_unique<TDSMMIOStream>(std::move(mmio));
}
