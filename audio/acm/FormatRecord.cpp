// Encoding and decoding of the little-endian wave format record.

#include "audio/acm/CodecDriver.h"

namespace acm {
namespace {

uint16_t read16(const uint8_t* p)
{
    // The low byte comes first in memory, so the bytes 0x01 0x02 read as 0x0201.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void write16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void write32(uint8_t* p, uint32_t v)
{
    // Each step shifts by 8*i bits, storing the low byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

uint32_t FormatRecord::recordSize() const
{
    // A PCM record is always the 18-byte header, whatever extra holds; other tags add
    // extra.size(), e.g. 2 extra bytes make 20.
    return formatTag == kTagPcm ? kFormatHeaderSize : kFormatHeaderSize + static_cast<uint32_t>(extra.size());
}

FormatRecord FormatRecord::fromBytes(const uint8_t* bytes)
{
    FormatRecord r;
    r.formatTag = read16(bytes);
    r.channels = read16(bytes + 2);
    r.samplesPerSec = read32(bytes + 4);
    r.avgBytesPerSec = read32(bytes + 8);
    r.blockAlign = read16(bytes + 12);
    r.bitsPerSample = read16(bytes + 14);
    // Only non-PCM tags read cbSize at offset 16 and copy that many bytes after the header, so
    // memory must then hold 18 + cbSize bytes.
    if (r.formatTag != kTagPcm) {
        const uint16_t cbSize = read16(bytes + 16);
        r.extra.assign(bytes + kFormatHeaderSize, bytes + kFormatHeaderSize + cbSize);
    }
    return r;
}

bool FormatRecord::toBytes(uint8_t* bytes, uint32_t capacity) const
{
    // Nothing is written when capacity is below recordSize or extra cannot be counted in the
    // 16-bit cbSize.
    if (capacity < recordSize() || extra.size() > 0xFFFF)
        return false;
    write16(bytes, formatTag);
    write16(bytes + 2, channels);
    write32(bytes + 4, samplesPerSec);
    write32(bytes + 8, avgBytesPerSec);
    write16(bytes + 12, blockAlign);
    write16(bytes + 14, bitsPerSample);
    const bool pcm = formatTag == kTagPcm;
    // PCM always gets cbSize 0 and no extra bytes, which matches recordSize and fromBytes; an
    // empty extra skips the copy.
    write16(bytes + 16, pcm ? 0 : static_cast<uint16_t>(extra.size()));
    if (!pcm && !extra.empty())
        std::copy(extra.begin(), extra.end(), bytes + kFormatHeaderSize);
    return true;
}

} // namespace acm
