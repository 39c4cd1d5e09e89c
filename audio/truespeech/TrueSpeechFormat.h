#pragma once
// The wave format record of TrueSpeech (format tag 34): 8000 Hz mono, one
// 32-byte block per 240 samples, and 32 extra bytes (revision 1, samples per
// block 240, 28 reserved zero bytes). These are the values that the format's
// other writers put into files, so every reader accepts them.

#include <array>
#include <cstdint>

#include "audio/truespeech/TrueSpeechTables.h"

namespace truespeech {

constexpr uint16_t kFormatTag = 34;
constexpr uint16_t kChannels = 1;
constexpr uint32_t kSampleRate = 8000;
constexpr uint32_t kAvgBytesPerSec = 1067; // 8000 / 240 * 32 = 1066.67, rounded
constexpr uint16_t kBlockAlign = kFrameBytes;
constexpr uint16_t kBitsPerSample = 1;
constexpr uint16_t kRevision = 1;
constexpr int kExtraBytes = 32;

// The cbSize extra bytes: wRevision, nSamplesPerBlock, abReserved[28].
inline std::array<uint8_t, kExtraBytes> formatExtraBytes() {
    std::array<uint8_t, kExtraBytes> extra{};
    extra[0] = uint8_t(kRevision);
    extra[1] = uint8_t(kRevision >> 8);
    extra[2] = uint8_t(kFrameSamples);
    extra[3] = uint8_t(kFrameSamples >> 8);
    return extra;
}

} // namespace truespeech
