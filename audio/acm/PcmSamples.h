#pragma once
// PCM samples of 8 bits (unsigned) or 16 bits (signed, little-endian) as
// the 16-bit values that every codec driver works on.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace acm {

// The index-th sample of 8-bit (unsigned) or 16-bit (signed, little-endian)
// PCM as a 16-bit value.
inline int16_t readPcmSample(const uint8_t* pcm, uint16_t bits, size_t index) {
    if (bits == 8)
        return static_cast<int16_t>((static_cast<int>(pcm[index]) - 128) * 256);
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)));
}

// Stores a 16-bit value as the index-th sample; 8 bits round to nearest.
inline void writePcmSample(int16_t sample, uint16_t bits, uint8_t* pcm, size_t index) {
    if (bits == 8) {
        pcm[index] = static_cast<uint8_t>(std::min((static_cast<int>(sample) + 128) >> 8, 127) + 128);
        return;
    }
    pcm[2 * index] = static_cast<uint8_t>(sample);
    pcm[2 * index + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
}

} // namespace acm
