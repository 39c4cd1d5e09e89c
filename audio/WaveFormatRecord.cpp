// Encoding and decoding of the little-endian wave format record.

#include "audio/WaveFormatRecord.h"

#include <algorithm>

using namespace WaveFormatRecord;

// PCM records count only the 18 header bytes, whatever extra holds; any other tag adds
// extra.size(), so the GSM 6.10 format with its 2 extra bytes occupies 20.
uint32_t TWaveFormatRecord::recordSize() const {
    return formatTag == TagPCM ? HeaderSize : HeaderSize + static_cast<uint32_t>(extra.size());
}

TWaveFormatRecord TWaveFormatRecord::fromHeader(const uint8_t* bytes) {
    TWaveFormatRecord r;
    r.formatTag = Load16(bytes + OffsetFormatTag);
    r.channels = Load16(bytes + OffsetChannels);
    r.samplesPerSec = Load32(bytes + OffsetSamplesPerSec);
    r.avgBytesPerSec = Load32(bytes + OffsetAvgBytesPerSec);
    r.blockAlign = Load16(bytes + OffsetBlockAlign);
    r.bitsPerSample = Load16(bytes + OffsetBitsPerSample);
    return r;
}

TWaveFormatRecord TWaveFormatRecord::fromBytes(const uint8_t* bytes) {
    TWaveFormatRecord r = fromHeader(bytes);
    // cbSize is read and its bytes are copied only for non-PCM tags, so the caller must supply 18
    // + cbSize readable bytes for those.
    if (r.formatTag != TagPCM) {
        const uint16_t cbSize = Load16(bytes + OffsetExtraSize);
        r.extra.assign(bytes + HeaderSize, bytes + HeaderSize + cbSize);
    }
    return r;
}

bool TWaveFormatRecord::toBytes(uint8_t* bytes, uint32_t capacity) const {
    // Both checks come before any store, so a refused record leaves the buffer untouched; an extra
    // longer than 65535 bytes cannot be counted in the 16-bit cbSize.
    if (capacity < recordSize() || extra.size() > 0xFFFF)
        return false;
    Store16(bytes + OffsetFormatTag, formatTag);
    Store16(bytes + OffsetChannels, channels);
    Store32(bytes + OffsetSamplesPerSec, samplesPerSec);
    Store32(bytes + OffsetAvgBytesPerSec, avgBytesPerSec);
    Store16(bytes + OffsetBlockAlign, blockAlign);
    Store16(bytes + OffsetBitsPerSample, bitsPerSample);
    const bool pcm = formatTag == TagPCM;
    // A PCM record always gets cbSize 0, even with a non-empty extra, which keeps it at the 18
    // bytes recordSize reports.
    Store16(bytes + OffsetExtraSize, pcm ? 0 : static_cast<uint16_t>(extra.size()));
    if (!pcm)
        std::copy(extra.begin(), extra.end(), bytes + HeaderSize);
    return true;
}
