#pragma once
// Little-endian fields and RIFF chunks as byte strings, for tests that build
// binary files by hand (WAVE files, table files, archives). Qt-free.

#include <cstdint>
#include <string>

namespace test_bytes {

inline std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

inline std::string Le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
    return out;
}

inline std::string I32(int32_t v) { return Le32(static_cast<uint32_t>(v)); }

// A chunk as stored: id, little-endian size (the data's own unless another
// is declared), data, pad byte when the data's size is odd.
inline std::string Chunk(const std::string& id, const std::string& data, int64_t declaredSize = -1) {
    std::string out = id + Le32(declaredSize < 0 ? uint32_t(data.size()) : uint32_t(declaredSize)) + data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

} // namespace test_bytes
