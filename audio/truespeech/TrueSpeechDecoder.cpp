/*
 * Decodes a frame subframe by subframe: long-term prediction from past excitation plus placed
 * pulses forms the excitation, then synthesis and post-filtering give the samples, with state
 * carried to the next frame.
 */
#include "audio/truespeech/TrueSpeechDecoder.h"

namespace truespeech {

void Decoder::decodeFrame(const uint8_t* frame, int16_t* samples) { decodeFrame(unpackFrame(frame), samples); }

void Decoder::decodeFrame(const FrameParameters& frame, int16_t* samples) {
    const FrameFilters filters = frameFilters(frame.reflectionIndex, frame.interpolate, state_.previousPredictor);
    for (int q = 0; q < kSubframes; ++q) {
        int16_t prediction[kSubframeSamples];
        int16_t pulses[kSubframeSamples];
        int16_t excitation[kSubframeSamples];
        int16_t synthesis[kSubframeSamples];
        // Each coarse lag serves two consecutive subframes (q / 2).
        ltpPrediction(state_.ltpMemory, frame.coarseLag[q / 2], frame.ltpCode[q], prediction);
        placePulses(frame.pulseLevels[q], frame.pulsePositions[q], frame.pulseScale[q], pulses);
        excite(state_.ltpMemory, prediction, pulses, excitation);
        synthesise(state_.synthesisHistory, filters.subframe[q], excitation, synthesis);
        postFilter(state_, filters.subframe[q], filters.k1, synthesis, samples + q * kSubframeSamples);
    }
    // Stored only after all subframes, so the next frame's frameFilters call receives this frame's
    // predictor.
    state_.previousPredictor = filters.predictor;
}

} // namespace truespeech
