#pragma once
// The sample format of plain PCM audio: the take, the sound server's
// streams and the take's journal all describe their samples with it.

#include <cstdint>

struct PcmFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;

    int bytesPerFrame() const { return channels * (bitsPerSample / 8); }
    uint32_t bytesPerSecond() const { return sampleRate * static_cast<uint32_t>(bytesPerFrame()); }
    bool isValid() const { return channels > 0 && sampleRate > 0 && bytesPerFrame() > 0; }

    // Lengths and positions are whole milliseconds of this format,
    // remainder dropped; byte counts round down to whole frames.
    long long bytesToMs(long long bytes) const {
        if (!isValid() || bytes <= 0)
            return 0;
        return bytes / bytesPerFrame() * 1000 / sampleRate;
    }
    long long msToBytes(long long ms) const {
        if (!isValid() || ms <= 0)
            return 0;
        return ms * sampleRate / 1000 * bytesPerFrame();
    }

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};
