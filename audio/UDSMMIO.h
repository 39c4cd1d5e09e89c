#pragma once
// RIFF chunk navigation over a named file or over any TDSTStream: the
// multimedia file I/O of the library, with chunk creation, search and ascent
// that settle chunk sizes and pad bytes.

#include "audio/ByteStream.h"
#include "audio/UDSArea.h"
#include "audio/UDSObject.h"
#include "audio/UDSStream.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

// The standard chunk record.
struct TDSRiffChunk {
    uint32_t ckid = 0;         // four-character code of the chunk
    uint32_t cksize = 0;       // size of the data, without header and pad byte
    uint32_t fccType = 0;      // form type ("WAVE" for a RIFF chunk)
    uint32_t dwDataOffset = 0; // file offset of the data
    uint32_t dwFlags = 0;      // dsmChunkCreated once the chunk was written here

    TDSRiffChunk() = default;
    TDSRiffChunk(uint32_t id, uint32_t formType) : ckid(id), fccType(formType) {}

    TDSArea DataArea() const { return MakeArea(dwDataOffset, cksize); }
};

// Set on a chunk record by chunk creation: its ascent settles the size.
constexpr uint32_t dsmChunkCreated = 0x10000000;

enum TDSMMIOMode : uint8_t { dsmRead, dsmWrite, dsmReadWrite };

// A set of open modes, with the open flags of the multimedia file I/O that
// the members add together.
class TDSMMIOModes {
public:
    TDSMMIOModes(std::initializer_list<TDSMMIOMode> modes);
    bool Has(TDSMMIOMode mode) const { return (FBits & (1u << mode)) != 0; }
    uint32_t OpenFlags() const;

    static constexpr uint32_t AccessRead = 0x0;
    static constexpr uint32_t AccessWrite = 0x1;
    static constexpr uint32_t AccessReadWrite = 0x2;
    static constexpr uint32_t Exclusive = 0x10;
    static constexpr uint32_t DenyWrite = 0x20;
    static constexpr uint32_t Create = 0x1000;

private:
    uint8_t FBits = 0;
};

// The state of the custom I/O procedure: the stream (not owned) on which the
// multimedia file lives. The procedure destroys it when the handle closes.
class TDSMMIOIOProc {
public:
    explicit TDSMMIOIOProc(TDSTStream& stream) : Stream(stream) {}
    TDSTStream& Stream;
};

// The information record of an open handle, as far as the I/O procedure
// sees it. The disk offset is the handle's current position.
struct TDSMMIOInfo {
    int64_t lDiskOffset = 0;
    TDSMMIOIOProc* UserProc = nullptr; // owned while the handle is open
};

// Messages of the I/O procedure.
enum : uint32_t {
    dsmioRead = 0,
    dsmioWrite = 1,
    dsmioSeek = 2,
    dsmioOpen = 3,
    dsmioClose = 4,
    dsmioWriteFlush = 5,
};

// The library's I/O procedure: turns the handle's messages into calls of the
// stream held by info.UserProc. Read/write: param1 is the address, param2
// the count. Seek: param1 the offset, param2 the origin (0, 1, 2).
int64_t DSMMIOProc(TDSMMIOInfo& info, uint32_t message, intptr_t param1, intptr_t param2);

// One open multimedia file handle.
class TDSMMIO : public TDSObject {
public:
    ~TDSMMIO() override;
    const char* ClassName() const override { return "TDSMMIO"; }

    static std::unique_ptr<TDSMMIO> Open(const std::string& fileName, TDSMMIOModes mode);
    // A handle whose I/O goes through DSMMIOProc to stream (unbuffered).
    static std::unique_ptr<TDSMMIO> OpenStream(TDSTStream& stream, TDSMMIOModes mode);

    // Closes the handle; raises when the close reports an error. The
    // destructor closes a handle still open and ignores errors.
    void Close();

    // Each raises when the file I/O reports -1.
    int32_t Read(const TDSArea& area);
    int32_t Write(const TDSArea& area);
    int32_t Seek(const TDSSeek& seek);

    // Raises when the header cannot be written.
    std::unique_ptr<TDSRiffChunk> CreateRiff(uint32_t formType);
    std::unique_ptr<TDSRiffChunk> CreateChunk(const TDSRiffChunk& parent, uint32_t ckid);
    std::unique_ptr<TDSRiffChunk> DescendRiff(uint32_t formType);
    // Searches forward inside parent; when nothing is found the position
    // goes back to where it was (raises when it cannot).
    std::unique_ptr<TDSRiffChunk> FindChunk(const TDSRiffChunk& parent, uint32_t ckid);
    // Leaves the chunk and destroys its record; true on success.
    bool Ascend(std::unique_ptr<TDSRiffChunk> chunk);

    static uint32_t StringToFourCC(const std::string& text);

private:
    TDSMMIO() = default;

    // The file I/O: -1 on failure.
    int64_t IORead(void* buffer, uint32_t count);
    int64_t IOWrite(const void* buffer, uint32_t count);
    int64_t IOSeek(int64_t offset, int origin);
    int64_t IOTell() { return IOSeek(0, 1); }
    bool WriteChunkHeader(uint32_t ckid, uint32_t cksize);
    bool Search(const TDSRiffChunk* parent, uint32_t ckid, bool findRiff, TDSRiffChunk& found);
    bool AscendFromCreated(TDSRiffChunk& chunk);
    bool AscendFromEntered(const TDSRiffChunk& chunk);
    bool CloseHandle();

    TDSMMIOInfo FInfo;
    bool FOpen = false;
    // Only for a named file: the file and the stream through which the I/O
    // procedure reaches it.
    std::unique_ptr<TFileStream> FFile;
    std::unique_ptr<TDSTStream> FFileStream;
};

// An audio stream over the raw bytes of a TDSMMIO handle; it keeps no
// position of its own and reports no format.
class TDSMMIOStream : public TDSStream {
public:
    explicit TDSMMIOStream(TDSMMIO& mmio);
    explicit TDSMMIOStream(std::unique_ptr<TDSMMIO> mmio);
    ~TDSMMIOStream() override;
    const char* ClassName() const override { return "TDSMMIOStream"; }

    static std::unique_ptr<TDSMMIOStream> OpenFile(const std::string& fileName, TDSMMIOModes mode);
    static std::unique_ptr<TDSMMIOStream> OpenOnStream(TDSTStream& stream, TDSMMIOModes mode);

    int32_t Read(const TDSArea& area) override { return FMMIO.Read(area); }
    int32_t Write(const TDSArea& area) override { return FMMIO.Write(area); }
    // The handle raises when a seek fails.
    bool Seek(const TDSSeek& seek) override {
        FMMIO.Seek(seek);
        return true;
    }

    TDSMMIO& MMIO() { return FMMIO; }
    // Closes an owned handle now, reporting a close error by raising.
    void CloseOwned();

private:
    std::unique_ptr<TDSMMIO> FOwned;
    TDSMMIO& FMMIO;
};
