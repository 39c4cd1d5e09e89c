#pragma once
// Turns a take's PCM into what is saved and sent: the part between the trim
// handles (or, with automatic trim, from shortly before the first speech to
// shortly after the last), with optional noise suppression and an even
// loudness. The take itself is never changed: every function here works on a
// copy, and the file form writes a new file.
//
// The order matters: noise suppression runs over the whole take, so that it
// learns the noise from the silence outside the handles; the level is then
// measured on what is kept only, so that a long silence does not count.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CleanupOptions {
    // Finds the speech when no trim range is given.
    bool trim = true;
    // Brings the message to the target loudness (see LevelTargets).
    bool level = true;
    // Noise suppression strength: 0 off, 1 light, 2 medium, 3 strong.
    int denoise = 0;

    static constexpr int MaxDenoise = 3;
};

// Frames [begin, end) of a take (a frame holds one sample per channel).
struct FrameRange {
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t length() const { return end > begin ? end - begin : 0; }
    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// Interleaved 16-bit PCM and its layout.
struct PcmSamples {
    std::vector<int16_t> samples;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

namespace level_targets {
// EBU R 128 loudness that voice messages are brought to, in LUFS.
constexpr double IntegratedLufs = -19.0;
// No peak between the samples above this, in dBTP.
constexpr double TruePeakCeilingDb = -1.0;
// A nearly silent take is not raised by more than this, in dB.
constexpr double MaxGainDb = 30.0;
} // namespace level_targets

// Time kept before the first and after the last speech, in milliseconds.
constexpr int SpeechHandleMs = 150;

// Where the speech of the take lies, handles included; the whole take when
// no speech is found (a message is never cut to nothing).
FrameRange FindSpeech(const PcmSamples& take);

// The take's frames in `range` (clamped to the take), cleaned as `options`
// say. Without a range, automatic trim chooses one when it is on, else the
// whole take is kept.
PcmSamples CleanTake(const PcmSamples& take, const CleanupOptions& options,
                     const std::optional<FrameRange>& range = std::nullopt);

// The same for a WAVE file (any format the codec manager decodes to PCM):
// `output` is a 16-bit PCM WAVE file of the input's rate and channels,
// written beside its name and renamed over it when complete. False with
// `error` set when the input cannot be read or the output not written.
bool CleanWaveFile(const std::string& input, const std::string& output, const CleanupOptions& options,
                   std::string& error, const std::optional<FrameRange>& range = std::nullopt);
