#pragma once
// Conversion stages: audio streams that convert from one wave format to
// another through the codec manager while the data moves.
//
// A reading stage pulls from an inner source stream and delivers converted
// data through Read; a writing stage takes data through Write and pushes the
// converted data into an inner destination stream. Each stage owns a codec
// manager stream, one prepared stream header and two buffers; conversions
// run on whole buffers with block alignment, so the codec sees whole blocks.
//
// At the end of the data (the inner source ends, or the writing stage is
// destroyed) the stage hands the codec the remainder shorter than a block
// and lets it release what it still holds, so no audio is lost at the end.

#include "audio/UDSACM.h"
#include "audio/UDSMemory.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"
#include "audio/UDSWaveStream.h"

#include <cstdint>
#include <memory>

// The stream header and its preparation state.
class TDSACMStreamHeader {
public:
    TDSACMStreamHeader() = default;
    TDSACMStreamHeader(const TDSACMStreamHeader&) = delete;
    TDSACMStreamHeader& operator=(const TDSACMStreamHeader&) = delete;

    bool IsPrepared() const { return (FHeader.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0; }
    // The area must be non-empty and the header not prepared (raises).
    void SetSource(const TDSArea& area);
    void SetDestination(const TDSArea& area);
    // When prepared, n may not exceed the source length of preparation.
    void SetSourceLength(uint32_t n);
    // Raise when not prepared.
    uint32_t GetSourceLengthUsed() const;
    uint32_t GetDestinationLengthUsed() const;

    ACMSTREAMHEADER& Raw() { return FHeader; }
    uint32_t PreparedSourceLength() const { return FPreparedSource; }
    uint32_t PreparedDestinationLength() const { return FPreparedDestination; }
    void SavePreparedLengths();
    void RestorePreparedLengths();

private:
    ACMSTREAMHEADER FHeader;
    uint32_t FPreparedSource = 0;
    uint32_t FPreparedDestination = 0;
};

// One open codec manager stream; closed when destroyed.
class TDSACMStream {
public:
    ~TDSACMStream();
    TDSACMStream(const TDSACMStream&) = delete;
    TDSACMStream& operator=(const TDSACMStream&) = delete;

    // Nothing when the manager refuses the pair of complete formats.
    static std::unique_ptr<TDSACMStream> Open(TDSWaveFormat& source, TDSWaveFormat& destination, bool nonRealTime);

    // Size estimates; raise when the manager reports an error.
    uint32_t DestinationSizeFor(uint32_t sourceBytes);
    uint32_t SourceSizeFor(uint32_t destinationBytes);

    bool Prepare(TDSACMStreamHeader& header);
    bool Unprepare(TDSACMStreamHeader& header);
    // A block-aligned conversion; when it takes nothing, one more without
    // alignment, so that a remainder shorter than a block is handed over.
    bool Convert(TDSACMStreamHeader& header);
    // A conversion at the end of the data: the source (possibly empty) is
    // converted whole and the codec releases what it holds.
    bool ConvertEnd(TDSACMStreamHeader& header);

    // The buffer sizes for a pair of formats: both at least 2048 bytes and
    // two blocks, the source converting into about one destination buffer.
    uint32_t SourceBufferSize(TDSWaveFormat& source, TDSWaveFormat& destination);
    uint32_t DestinationBufferSize(TDSWaveFormat& source, TDSWaveFormat& destination);

private:
    explicit TDSACMStream(HACMSTREAM handle) : FHandle(handle) {}
    void BufferSizes(TDSWaveFormat& source, TDSWaveFormat& destination, uint32_t& src, uint32_t& dst);

    HACMSTREAM FHandle;
};

// A memory chunk of a fixed size and the part of it that holds valid data.
class TDSACMStreamBuffer {
public:
    explicit TDSACMStreamBuffer(uint32_t size) : FChunk(size) {}
    virtual ~TDSACMStreamBuffer() = default;
    TDSACMStreamBuffer(const TDSACMStreamBuffer&) = delete;
    TDSACMStreamBuffer& operator=(const TDSACMStreamBuffer&) = delete;

    const TDSMemChunk& Chunk() const { return FChunk; }
    const TDSArea& Content() const { return FContent; }
    // A non-empty content must lie inside the chunk (raises otherwise).
    void SetContent(const TDSArea& content);
    // From the content's end to the chunk's end; the whole chunk when empty.
    TDSArea FreeArea() const;

    virtual void Filled(int64_t n) = 0;
    virtual void Consumed(int64_t n) = 0;

private:
    TDSMemChunk FChunk;
    TDSArea FContent;
};

// Its content always starts at the chunk's start.
class TDSACMStreamSourceBuffer : public TDSACMStreamBuffer {
public:
    using TDSACMStreamBuffer::TDSACMStreamBuffer;
    void Filled(int64_t n) override;
    void Consumed(int64_t n) override;
};

// Filled only when empty, read from the front.
class TDSACMStreamDestinationBuffer : public TDSACMStreamBuffer {
public:
    using TDSACMStreamBuffer::TDSACMStreamBuffer;
    void Filled(int64_t n) override;
    void Consumed(int64_t n) override;
};

class TDSACMConversionStream : public TDSStream {
public:
    enum Direction : uint8_t { dsReading = 0, dsWriting = 1 };

    ~TDSACMConversionStream() override;
    const char* ClassName() const override { return "TDSACMConversionStream"; }

    // The inner stream's GetFormat must be a TDSWaveStreamFormat. Nothing
    // when no suggestion fits, the manager refuses the stream or the header
    // cannot be prepared.
    static std::unique_ptr<TDSACMConversionStream> CreateReading(TDSStream& source, const TDSWaveFormat& target,
                                                                 bool nonRealTime);
    static std::unique_ptr<TDSACMConversionStream> CreateWriting(const TDSWaveFormat& sourceFormat,
                                                                 TDSStream& destination, bool nonRealTime);

    // The output (reading) or input (writing) format, with an empty fact.
    TDSFormat* GetFormat() override { return FStreamFormat.get(); }
    int32_t Read(const TDSArea& area) override;
    int32_t Write(const TDSArea& area) override;

    // Writing stage: converts what is still buffered, lets the codec release
    // its tail and writes it all to the inner stream. Runs at destruction
    // unless called before; false when the codec or the inner stream failed.
    // A reading stage has nothing to complete.
    bool Finish() override;

private:
    TDSACMConversionStream(Direction direction, TDSStream& inner);
    static std::unique_ptr<TDSACMConversionStream> Create(Direction direction, TDSStream& inner, TDSWaveFormat& source,
                                                          TDSWaveFormat& destination, bool nonRealTime);
    // Pulls from the inner stream and converts, until there is output or
    // the end; false on an error.
    bool Refill();
    bool ConvertBuffer();
    bool ConvertAndFlush();
    bool ConvertEndOnce();
    bool WriteDestination();

    Direction FDirection;
    TDSStream& FInner;
    std::unique_ptr<TDSWaveFormat> FFormat;
    std::unique_ptr<TDSACMStream> FACMStream;
    std::unique_ptr<TDSACMStreamSourceBuffer> FSourceBuffer;
    std::unique_ptr<TDSACMStreamDestinationBuffer> FDestinationBuffer;
    std::unique_ptr<TDSACMStreamHeader> FHeader;
    std::unique_ptr<TDSWaveStreamFormat> FStreamFormat;
    bool FSourceEnded = false;  // reading: the inner stream reported its end
    bool FCodecDrained = false; // the end conversions released everything
    bool FFailed = false;       // writing: a conversion or a write failed
};
