#include "audio/Mp3InfoTag.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Mp3InfoTag {
namespace {

// The Xing fields (tag, flags, frame count, byte count, table of contents,
// quality) and the LAME extension after them.
constexpr size_t kXingSize = 4 + 4 + 4 + 4 + 100 + 4;
constexpr size_t kLameSize = 36;
constexpr uint32_t kXingFlags = 0x0F; // frames, bytes, table of contents, quality
// The padding field has 12 bits.
constexpr uint64_t kMaxPadding = 4095;

struct FrameHeader {
    uint8_t versionBits = 0; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    uint8_t rateIndex = 0;
    uint32_t bitrateKbps = 0;
    uint32_t sampleRate = 0;
    bool mono = false;
    size_t size = 0;
    uint32_t samplesPerFrame = 0;
    size_t sideInfoSize = 0;
};

bool isMpeg1(uint8_t versionBits) { return versionBits == 3; }

uint32_t bitrateOf(uint8_t versionBits, unsigned index) {
    static constexpr std::array<uint16_t, 15> mpeg1 = {0,   32,  40,  48,  56,  64,  80, 96,
                                                       112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<uint16_t, 15> mpeg2 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    return index < 15 ? (isMpeg1(versionBits) ? mpeg1 : mpeg2)[index] : 0;
}

size_t frameSize(uint8_t versionBits, uint32_t bitrateKbps, uint32_t sampleRate, bool padding) {
    const uint32_t bytesPerKbps = isMpeg1(versionBits) ? 144000 : 72000;
    return bytesPerKbps * bitrateKbps / sampleRate + (padding ? 1 : 0);
}

// The Layer III frame header at `at`, or nothing.
std::optional<FrameHeader> headerAt(const std::vector<uint8_t>& stream, size_t at) {
    if (at + 4 > stream.size())
        return std::nullopt;
    const uint8_t* h = stream.data() + at;
    FrameHeader header;
    header.versionBits = (h[1] >> 3) & 3;
    const unsigned layerBits = (h[1] >> 1) & 3, bitrateIndex = h[2] >> 4;
    header.rateIndex = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || header.versionBits == 1 || layerBits != 1 || bitrateIndex == 0 ||
        bitrateIndex == 15 || header.rateIndex == 3)
        return std::nullopt;
    static constexpr std::array<uint32_t, 3> mpeg1Rates = {44100, 48000, 32000};
    const unsigned rateShift = isMpeg1(header.versionBits) ? 0 : header.versionBits == 2 ? 1 : 2;
    header.sampleRate = mpeg1Rates[header.rateIndex] >> rateShift;
    header.bitrateKbps = bitrateOf(header.versionBits, bitrateIndex);
    header.mono = (h[3] >> 6) == 3;
    header.size = frameSize(header.versionBits, header.bitrateKbps, header.sampleRate, (h[2] >> 1) & 1);
    header.samplesPerFrame = isMpeg1(header.versionBits) ? 1152 : 576;
    header.sideInfoSize = isMpeg1(header.versionBits) ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    return header;
}

// Where the first frame starts: after an ID3v2 tag, if there is one.
size_t firstFrameOffset(const std::vector<uint8_t>& stream) {
    if (stream.size() < 10 || std::memcmp(stream.data(), "ID3", 3) != 0)
        return 0;
    size_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (stream[i] & 0x7F);
    const bool footer = (stream[5] & 0x10) != 0;
    return std::min(stream.size(), 10 + size + (footer ? 10 : 0));
}

// Whether the frame at `at` carries a Xing or Info tag.
bool isInfoFrame(const std::vector<uint8_t>& stream, size_t at, const FrameHeader& header) {
    const size_t tag = at + 4 + header.sideInfoSize;
    return tag + 4 <= stream.size() &&
           (std::memcmp(stream.data() + tag, "Info", 4) == 0 || std::memcmp(stream.data() + tag, "Xing", 4) == 0);
}

// CRC-16 with the polynomial 0x8005, bits reflected: the sum the LAME
// extension carries over the music and over itself.
uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc = 0) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void putBigEndian(uint8_t* at, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<uint8_t>(value & 0xFF);
}

// The audio frames from `from` on, as long as they follow one another.
struct AudioFrames {
    uint64_t count = 0;
    size_t end = 0;
};

AudioFrames audioFramesFrom(const std::vector<uint8_t>& stream, size_t from) {
    AudioFrames frames{0, from};
    while (const std::optional<FrameHeader> header = headerAt(stream, frames.end)) {
        if (frames.end + header->size > stream.size())
            break;
        frames.end += header->size;
        ++frames.count;
    }
    return frames;
}

// An Info frame in the first audio frame's version, rate and channel mode,
// at the lowest bit rate whose frame holds the tag; empty when none does.
std::vector<uint8_t> emptyInfoFrame(const std::vector<uint8_t>& stream, size_t first, const FrameHeader& audio) {
    for (unsigned index = 1; index < 15; ++index) {
        const uint32_t bitrate = bitrateOf(audio.versionBits, index);
        const size_t size = frameSize(audio.versionBits, bitrate, audio.sampleRate, false);
        if (size < 4 + audio.sideInfoSize + kXingSize + kLameSize)
            continue;
        std::vector<uint8_t> frame(size, 0);
        frame[0] = 0xFF;
        // Layer III, no CRC: the side information follows the header at once.
        frame[1] = static_cast<uint8_t>(0xE0 | (audio.versionBits << 3) | (1 << 1) | 1);
        frame[2] = static_cast<uint8_t>((index << 4) | (audio.rateIndex << 2));
        frame[3] = stream[first + 3];
        return frame;
    }
    return {};
}

} // namespace

uint32_t SampleRate(const std::vector<uint8_t>& stream) {
    const std::optional<FrameHeader> header = headerAt(stream, firstFrameOffset(stream));
    return header ? header->sampleRate : 0;
}

std::optional<std::vector<uint8_t>> WithGaplessInfo(const std::vector<uint8_t>& stream, uint64_t audioSamples,
                                                    uint32_t encoderDelay) {
    const size_t first = firstFrameOffset(stream);
    const std::optional<FrameHeader> audio = headerAt(stream, first);
    if (!audio || isInfoFrame(stream, first, *audio))
        return std::nullopt;
    const AudioFrames frames = audioFramesFrom(stream, first);
    const uint64_t framed = frames.count * audio->samplesPerFrame;
    if (framed < encoderDelay + audioSamples || framed - encoderDelay - audioSamples > kMaxPadding)
        return std::nullopt;
    const uint64_t padding = framed - encoderDelay - audioSamples;
    std::vector<uint8_t> info = emptyInfoFrame(stream, first, *audio);
    if (info.empty())
        return std::nullopt;

    const uint64_t musicBytes = info.size() + (frames.end - first);
    uint8_t* xing = info.data() + 4 + audio->sideInfoSize;
    std::memcpy(xing, "Info", 4);
    putBigEndian(xing + 4, kXingFlags, 4);
    putBigEndian(xing + 8, frames.count, 4);
    putBigEndian(xing + 12, musicBytes, 4);
    // A constant bit rate: each percent of the time is the same share of the bytes.
    for (int percent = 0; percent < 100; ++percent)
        xing[16 + percent] = static_cast<uint8_t>(percent * 256 / 100);
    // The quality field (xing + 116) stays 0: the encoder's setting is not known here.

    uint8_t* lame = xing + kXingSize;
    // Players read the delay fields only under an encoder name whose tag
    // layout they know; the layout and the delay are those of LAME 3.100.
    std::memcpy(lame, "LAME3.100", 9);
    lame[9] = 0x01; // tag revision 0, constant bit rate
    lame[20] = static_cast<uint8_t>(std::min<uint32_t>(audio->bitrateKbps, 255));
    putBigEndian(lame + 21, (uint64_t{encoderDelay} << 12) | padding, 3);
    putBigEndian(lame + 28, musicBytes, 4);
    putBigEndian(lame + 32, crc16(stream.data() + first, frames.end - first), 2);
    putBigEndian(lame + 34, crc16(info.data(), static_cast<size_t>(lame + 34 - info.data())), 2);

    std::vector<uint8_t> tagged;
    tagged.reserve(stream.size() + info.size());
    tagged.insert(tagged.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(first));
    tagged.insert(tagged.end(), info.begin(), info.end());
    tagged.insert(tagged.end(), stream.begin() + static_cast<std::ptrdiff_t>(first), stream.end());
    return tagged;
}

} // namespace Mp3InfoTag
