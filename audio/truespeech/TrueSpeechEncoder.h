#pragma once
// TrueSpeech encoder: 240 samples (8000 Hz, 16-bit mono) in, one 32-byte
// frame out.
//
// Analysis by synthesis: for every subframe the encoder searches the
// long-term predictor code and the seven pulses whose decoded output,
// post-filter included, comes nearest to the input. It keeps an exact copy
// of the decoder's state and advances it with the decoder's own integer
// steps on the chosen parameters, so its local decode is what every decoder
// outputs and the two can never drift apart. That exact decode is also
// checked against the input: parameters whose output runs away (louder than
// twice the input around it) give way to ones whose output holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/truespeech/TrueSpeechAnalysis.h"
#include "audio/truespeech/TrueSpeechFrame.h"
#include "audio/truespeech/TrueSpeechSynthesis.h"

namespace truespeech {

// How hard the encoder searches; more candidates cost time and gain quality.
// Measured on the speech set (five espeak-ng voices and a take over
// background noise; mean segmental SNR of the decoded speech; speed on one
// core): the default about 12.35 dB at 590 times real time (2.8 times the
// CPU time of sox's GSM 6.10 encoder); {1, 1} about 12.0 dB at 800 times;
// the default with three pitch peaks about 12.53 dB at 3.4-3.8 times sox's
// time; {2, 4} about 12.65 dB; {2, 6, true, 2} about 12.85 dB.
// bench/truespeech_bench.cpp prints the current figures.
struct EncoderOptions {
    int coarseLagCandidates = 1;      // per half frame: the open-loop pitch's coarse lag, then (from 2 on) the
                                      // others that score best in closed loop
    int ltpCandidates = 4;            // LTP codes whose pulses are placed; the placement ranks them
    bool chooseInterpolation = false; // code subframes 0-1 both ways and keep the better; otherwise
                                      // the way whose filters predict the input better (and the
                                      // other where that runs away)
    int pulseSearches = 1;            // best-ranked LTP codes whose pulses are quantised and refined
    int pitchPeaks = 0;               // with one coarse lag: the coarse lags of this many highest peaks of the
                                      // open-loop pitch correlation (an open-loop estimate often takes a
                                      // multiple or a fraction of the pitch) and of the lag coded before,
                                      // scored in closed loop; the best-scored one is coded
};

class Encoder {
public:
    // Samples after the frame that the filter analysis looks at.
    static constexpr int kLookahead = 150;
    // The filter analysis window (Hamming): it ends where the known signal
    // ends, so with the whole lookahead it spans the frame and the 150
    // samples after it, centred where this frame's filter is used most
    // (subframes 2-3 whole, the next frame's subframes 0-1 mixed into
    // theirs). On the speech set that gains 0.15 dB over a window of 300
    // samples with 60 of lookahead (centred on the frame's third quarter).
    static constexpr int kAnalysisWindow = 390;

    Encoder() = default;
    explicit Encoder(const EncoderOptions& options) : options_(options) {}

    // Codes the kFrameSamples samples at `samples` into kFrameBytes bytes.
    // `lookahead` holds the lookaheadCount (0..kLookahead) samples that
    // follow, when they are known; with fewer the analysis window ends
    // earlier.
    void encodeFrame(const int16_t* samples, const int16_t* lookahead, int lookaheadCount, uint8_t* frame);

    // What a decoder outputs for the frame coded last.
    const std::array<int16_t, kFrameSamples>& decoded() const { return decoded_; }

    // Starts a new stream.
    void reset();

private:
    // Past input kept: what the analysis window needs when there is no
    // lookahead (the end of a take).
    static constexpr int kAnalysisHistory = kAnalysisWindow - kFrameSamples;
    static constexpr int kResidualHistory = kLtpMaxLag + 1;

    LinearPrediction analyse(const double* frame, int available);
    // The runaway limit of each subframe, from the input around it.
    std::array<int, kSubframes> peakLimits(const double* frame) const;
    void updateResidual(const double* frame, const LinearPrediction& lp);
    // Whether the mixed filters of subframes 0-1 (interpolation flag set)
    // predict the input there at least as well as the previous frame's.
    bool mixedPredictsBetter(const std::array<FrameFilters, 2>& filters, const double* frame) const;

    EncoderOptions options_;
    SynthesisState state_;
    std::array<double, kAnalysisHistory> pastInput_{};
    std::array<double, kResidualHistory + kFrameSamples> residual_{};
    std::array<int16_t, kFrameSamples> decoded_{};
    // The coarse lag of the last half frame coded; far from every lag
    // before the first.
    static constexpr int kNoLagYet = -1000;
    int lastCoarseLag_ = kNoLagYet;
};

// Codes a whole take: frames of kFrameSamples, the last one completed with
// silence; every frame looks ahead into the samples of the take that follow
// it (the codec manager's driver codes a take given in one piece the same).
std::vector<uint8_t> encodeTake(const int16_t* samples, size_t count, const EncoderOptions& options = {});

} // namespace truespeech
