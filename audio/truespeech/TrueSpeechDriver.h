#pragma once
// The TrueSpeech driver of the codec manager: 8000 Hz mono PCM (8 or 16
// bits) to TrueSpeech (format tag 34) and back. Whole blocks convert 240
// samples to one 32-byte frame and back; a remainder shorter than a block,
// converted without block alignment, is coded as a frame completed with
// silence (encoding) or dropped (decoding: a partial frame cannot be
// decoded).

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& trueSpeechDriver();

// The TrueSpeech format record: 8000 Hz, mono, 1067 bytes per second,
// block 32, 1 bit per sample, cbSize 32 holding revision 1, 240 samples per
// block and 28 reserved zero bytes.
TWaveFormatRecord trueSpeechFormat();

} // namespace acm
