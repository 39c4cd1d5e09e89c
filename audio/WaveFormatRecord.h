#pragma once
// The standard wave format record as it is stored in a WAVE "fmt " chunk and
// handed to codecs: 18 bytes, little-endian, followed by cbSize extra bytes.

#include <cstdint>
#include <cstring>

struct TWaveFormatRecord {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

namespace WaveFormatRecord {

constexpr uint32_t HeaderSize = 18;  // bytes before the extra bytes

constexpr uint16_t TagPCM = 1;
constexpr uint16_t TagTrueSpeech = 34;
constexpr uint16_t TagGSM610 = 49;

// Byte offsets of the fields in the stored record.
constexpr uint32_t OffsetFormatTag = 0;
constexpr uint32_t OffsetChannels = 2;
constexpr uint32_t OffsetSamplesPerSec = 4;
constexpr uint32_t OffsetAvgBytesPerSec = 8;
constexpr uint32_t OffsetBlockAlign = 12;
constexpr uint32_t OffsetBitsPerSample = 14;
constexpr uint32_t OffsetExtraSize = 16;

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Store16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Reads the 18 header bytes at bytes.
inline TWaveFormatRecord Load(const uint8_t* bytes)
{
    TWaveFormatRecord r;
    r.wFormatTag = Load16(bytes + OffsetFormatTag);
    r.nChannels = Load16(bytes + OffsetChannels);
    r.nSamplesPerSec = Load32(bytes + OffsetSamplesPerSec);
    r.nAvgBytesPerSec = Load32(bytes + OffsetAvgBytesPerSec);
    r.nBlockAlign = Load16(bytes + OffsetBlockAlign);
    r.wBitsPerSample = Load16(bytes + OffsetBitsPerSample);
    r.cbSize = Load16(bytes + OffsetExtraSize);
    return r;
}

// Writes the 18 header bytes at bytes.
inline void Store(const TWaveFormatRecord& r, uint8_t* bytes)
{
    Store16(bytes + OffsetFormatTag, r.wFormatTag);
    Store16(bytes + OffsetChannels, r.nChannels);
    Store32(bytes + OffsetSamplesPerSec, r.nSamplesPerSec);
    Store32(bytes + OffsetAvgBytesPerSec, r.nAvgBytesPerSec);
    Store16(bytes + OffsetBlockAlign, r.nBlockAlign);
    Store16(bytes + OffsetBitsPerSample, r.wBitsPerSample);
    Store16(bytes + OffsetExtraSize, r.cbSize);
}

// Bytes written to a file for a record: 18 for PCM, 18 + cbSize otherwise.
inline uint32_t RecordSize(const TWaveFormatRecord& r)
{
    return r.wFormatTag == TagPCM ? HeaderSize : HeaderSize + r.cbSize;
}

} // namespace WaveFormatRecord
