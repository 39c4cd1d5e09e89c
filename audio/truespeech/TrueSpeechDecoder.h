#pragma once
// TrueSpeech decoder: 32-byte frames in, 240 samples (8000 Hz, 16-bit mono)
// out. Frames of one stream are decoded in order with the state that the
// previous frame left; there is no frame-erasure handling in the format.

#include <cstdint>

#include "audio/truespeech/TrueSpeechFrame.h"
#include "audio/truespeech/TrueSpeechSynthesis.h"

namespace truespeech {

class Decoder {
public:
    // Decodes one frame of kFrameBytes bytes into kFrameSamples samples.
    void decodeFrame(const uint8_t* frame, int16_t* samples);
    void decodeFrame(const FrameParameters& frame, int16_t* samples);

    // Starts a new stream.
    void reset() { state_ = SynthesisState{}; }

private:
    SynthesisState state_;
};

} // namespace truespeech
