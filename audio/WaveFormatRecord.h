#pragma once
// The standard wave format record as it is stored in a WAVE "fmt " chunk and
// handed to codecs: 18 bytes, little-endian, followed by cbSize extra bytes.
// TWaveFormatRecord is its decoded form, the one the codec drivers work on;
// fromHeader/fromBytes and toBytes are the one way to read and write it.

#include <cstdint>
#include <vector>

namespace WaveFormatRecord {

constexpr uint32_t HeaderSize = 18; // bytes before the extra bytes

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

// Little-endian fields, also used for the RIFF chunk headers.
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace WaveFormatRecord

struct TWaveFormatRecord {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra; // cbSize is extra.size()

    // Bytes that the record occupies: 18 for PCM, 18 + cbSize otherwise.
    uint32_t recordSize() const;

    // Decodes the 18 header bytes only, leaving the extra bytes out whatever
    // cbSize holds (a template, whose cbSize nobody has set).
    static TWaveFormatRecord fromHeader(const uint8_t* bytes);
    // Decodes a record from memory holding at least 18 bytes and, for
    // non-PCM tags, the cbSize extra bytes after them. PCM records are read
    // with no extra bytes whatever cbSize holds.
    static TWaveFormatRecord fromBytes(const uint8_t* bytes);

    // Writes the record (recordSize() bytes; for PCM cbSize is written as 0).
    // Returns false, writing nothing, when capacity is too small.
    bool toBytes(uint8_t* bytes, uint32_t capacity) const;

    bool operator==(const TWaveFormatRecord&) const = default;
};
