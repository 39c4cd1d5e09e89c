#pragma once
// The record of an MP3 stream's encoder delay and padding that players read
// to play exactly the encoded audio: an "Info" frame in front of the first
// audio frame, with the LAME extension's delay and padding fields. The
// encoder writes this frame itself only when it fits into a frame of the
// stream's own bit rate, and at the rates of voice messages (8 to 24 kbit/s
// at 11 or 22 kHz) it does not: the message then starts late by the
// encoder's delay and ends long by its padding.

#include <cstdint>
#include <optional>
#include <vector>

namespace Mp3InfoTag {

// The samples LAME puts in front of the audio (the decoder's own delay of
// 529 samples comes on top; players know that one).
inline constexpr uint32_t kLameEncoderDelay = 576;

// The sample rate of the stream's first Layer III frame; 0 when there is none.
uint32_t SampleRate(const std::vector<uint8_t>& stream);

// The stream with an Info frame in front of its first audio frame, telling
// that audioSamples samples (at the stream's rate) follow the encoder delay
// and that the rest of the last frame is padding. Nothing when the stream
// holds no Layer III frame, or its frames cannot hold that many samples
// after the delay, or leave more padding than the field can tell, or it
// has an Info (or Xing) frame already.
std::optional<std::vector<uint8_t>> WithGaplessInfo(const std::vector<uint8_t>& stream, uint64_t audioSamples,
                                                    uint32_t encoderDelay = kLameEncoderDelay);

} // namespace Mp3InfoTag
