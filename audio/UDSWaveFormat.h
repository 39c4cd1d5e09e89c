#pragma once
// Wave format descriptors: the wave format record with a set of flags that
// say which of its fields are known, the "fact" value and lists of formats.

#include "audio/ByteStream.h"
#include "audio/UDSFormat.h"
#include "audio/UDSPersistent.h"
#include "audio/WaveFormatRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

// Bits of TDSWaveFormat::Flags, one per known field. Bits 0-3 are the basic
// fields a caller sets; bits 4-6 the derived ones, cleared by every setter.
enum : uint32_t {
    dswfFormatTag = 0x01,
    dswfChannels = 0x02,
    dswfSamplesPerSec = 0x04,
    dswfBitsPerSample = 0x08,
    dswfAvgBytesPerSec = 0x10,
    dswfBlockAlign = 0x20,
    dswfExtra = 0x40,
    dswfBasic = 0x0F,
    dswfDerived = 0x70,
    dswfComplete = 0x7F,
};

class TDSWaveFormat : public TDSFormat {
public:
    static constexpr int32_t MinCapacity = int32_t(WaveFormatRecord::HeaderSize);

    explicit TDSWaveFormat(int32_t capacity = MinCapacity);

    void Assign(const TDSPersistent* source) override;
    std::unique_ptr<TDSPersistent> CreateEmpty() const override;

    int32_t Capacity() const { return int32_t(FRecord.size()); }
    uint32_t Flags() const { return FFlags; }
    void EnsureCapacity(int32_t n);
    void EnsureACMCapacity();
    // Completes a PCM descriptor if it can, then gives the record's address;
    // the caller may read and write Capacity() bytes in place.
    uint8_t* GetData();
    // The record's bytes as they are, without completing anything.
    const uint8_t* RecordBytes() const { return FRecord.data(); }

    static uint32_t RecordSize(const uint8_t* record);

    TDSWaveFormat& SetFormatTag(uint16_t tag);
    TDSWaveFormat& SetChannels(uint16_t channels);
    TDSWaveFormat& SetSamplesPerSec(uint32_t rate);
    TDSWaveFormat& SetBitsPerSample(uint16_t bits);
    TDSWaveFormat& InvalidateDerived();

    uint16_t GetFormatTag() const;
    uint16_t GetChannels() const;
    uint32_t GetSamplesPerSec() const;
    uint16_t GetBitsPerSample() const;
    uint32_t GetAvgBytesPerSec();
    uint16_t GetBlockAlign();
    uint16_t GetExtraSize();
    // The cbSize extra bytes; needs a complete descriptor.
    const uint8_t* GetExtraBytes();

    bool HasFormatTag() const { return (FFlags & dswfFormatTag) != 0; }
    bool HasAnyField() const { return FFlags != 0; }
    // Fills the derived fields of a PCM descriptor whose basic fields are
    // known; true when every field is known.
    bool IsComplete();
    void AssertComplete();
    uint32_t BytesForMilliseconds(uint32_t ms);

    bool Equals(TDSWaveFormat& other);

    // Writes RecordSize bytes in one write; true when all were accepted.
    bool WriteTo(TStream& stream);
    // A descriptor read from size bytes of stream, or nothing. Sizes that no
    // record can have (below 16 or above 18 + 65535) and records whose cbSize
    // claims more extra bytes than were read give nothing without reading.
    static std::unique_ptr<TDSWaveFormat> ReadFrom(TStream& stream, uint32_t size);
    // After the whole record was filled from outside (a file or a codec).
    void MarkComplete();

    // Largest size of a "fmt " chunk that ReadFrom accepts.
    static constexpr uint32_t MaxRecordSize = WaveFormatRecord::HeaderSize + 0xFFFF;

private:
    uint16_t Field16(uint32_t offset) const { return WaveFormatRecord::Load16(FRecord.data() + offset); }
    uint32_t Field32(uint32_t offset) const { return WaveFormatRecord::Load32(FRecord.data() + offset); }
    void RequireFlag(uint32_t flag) const;
    void SetBasic(uint32_t flag);
    // Raises when the record's size runs past the capacity (the record was
    // changed in place with a cbSize it has no room for).
    uint32_t CheckedRecordSize() const;

    std::vector<uint8_t> FRecord;
    uint32_t FFlags = 0;
};

// The value of a WAVE "fact" chunk: the data's length in sample frames.
class TDSWaveFact : public TDSPersistent {
public:
    TDSWaveFact() = default;
    explicit TDSWaveFact(uint32_t sampleCount) : SampleCount(sampleCount) {}

    void Assign(const TDSPersistent* source) override;
    std::unique_ptr<TDSPersistent> CreateEmpty() const override;

    bool IsSet() const { return SampleCount != 0; }
    void AssertSet() const;
    bool WriteTo(TStream& stream) const;
    static std::unique_ptr<TDSWaveFact> ReadFrom(uint32_t size, TStream& stream);

    uint32_t SampleCount = 0; // 0: no fact
};

// An owning list of descriptors.
class TDSWaveFormatList {
public:
    TDSWaveFormatList() = default;
    ~TDSWaveFormatList();
    TDSWaveFormatList(const TDSWaveFormatList&) = delete;
    TDSWaveFormatList& operator=(const TDSWaveFormatList&) = delete;

    void AddCopy(const TDSWaveFormat& format);
    TDSWaveFormat* Last() const;
    void Delete(int index);
    int Count() const { return int(FItems.size()); }
    TDSWaveFormat* Item(int index) const;

private:
    std::vector<std::unique_ptr<TDSWaveFormat>> FItems;
};
