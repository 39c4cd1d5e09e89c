#pragma once
// GSM 6.10 full-rate speech in the WAVE layout of format tag 49: two
// 160-sample GSM frames (40 ms) packed into one 65-byte block; libgsm with
// its WAV49 option does the coding. Converts 8000 Hz mono PCM (8 or 16 bits)
// to GSM 6.10 and back.

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& gsm610Driver();

// The GSM 6.10 format record: 8000 Hz, mono, 1625 bytes per second, block
// 65, no bits per sample, cbSize 2 holding 320 samples per block.
TWaveFormatRecord gsm610Format();

constexpr uint16_t kGsmBlockBytes = 65;
constexpr uint16_t kGsmSamplesPerBlock = 320;

} // namespace acm
