// PCM conversion driver: channel count, sample size and sample rate.
//
// A conversion runs per sample frame: the source frames are decoded into
// 16-bit samples, mixed down to mono before resampling (or duplicated into
// stereo after it, so the resampler always runs on the smaller channel
// count), resampled by libsoxr when the rates differ, and encoded into the
// destination sample size. The resampler is created once per stream and
// keeps its filter state across conversions, so that the seams between
// blocks are inaudible.

#include "audio/acm/PcmDriver.h"

#include "audio/acm/PcmSamples.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace acm {
namespace {

constexpr std::array<uint32_t, 5> kRates = {8000, 11025, 22050, 44100, 48000};

// The range of rates that the any-rate driver converts.
constexpr uint32_t kLowestRate = 1000;
constexpr uint32_t kHighestRate = 192000;

bool isSupportedRate(uint32_t rate) { return std::find(kRates.begin(), kRates.end(), rate) != kRates.end(); }

// The supported formats' rules for channels, sample size and consistent
// fields, at any rate.
bool isConsistentPcm(const TWaveFormatRecord& f) {
    return f.formatTag == kTagPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * (f.bitsPerSample / 8) &&
           f.avgBytesPerSec == f.blockAlign * f.samplesPerSec;
}

class PcmStream final : public CodecStream {
public:
    PcmStream(const TWaveFormatRecord& source, const TWaveFormatRecord& destination)
        : src_(source), dst_(destination), mixChannels_(std::min(source.channels, destination.channels)),
          ratio_(static_cast<double>(destination.samplesPerSec) / source.samplesPerSec) {}

    ~PcmStream() override {
        if (resampler_)
            soxr_delete(resampler_);
    }

    bool init() {
        if (src_.samplesPerSec == dst_.samplesPerSec)
            return true;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler_ = soxr_create(src_.samplesPerSec, dst_.samplesPerSec, mixChannels_, &error, &io, &quality, nullptr);
        return error == nullptr && resampler_ != nullptr;
    }

    uint32_t destinationSizeFor(uint32_t sourceBytes) const override {
        const uint64_t frames = (sourceBytes + src_.blockAlign - 1) / src_.blockAlign;
        return clamp32(outputFramesBound(frames) * dst_.blockAlign);
    }

    uint32_t sourceSizeFor(uint32_t destinationBytes) const override {
        const uint64_t outFrames = destinationBytes / dst_.blockAlign;
        return clamp32(inputFramesFor(outFrames) * src_.blockAlign);
    }

    // Takes every whole source frame; the output goes through the pending
    // queue, so that a burst of the resampler larger than the destination
    // is delivered by the next conversions.
    bool convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t destinationLength,
                 bool blockAlign, Used& used) override {
        used = {};
        const uint32_t frames = sourceLength / src_.blockAlign;
        if (frames > 0 && !process(source, frames))
            return false;
        // Without block alignment the caller hands over its last bytes: a
        // partial frame at the end carries no complete sample and is dropped.
        used.source = blockAlign ? frames * src_.blockAlign : sourceLength;
        if (used.source > 0)
            used.destination = deliver(destination, destinationLength);
        return true;
    }

    // Releases the resampler's tail once, then what is still waiting.
    bool finish(uint8_t* destination, uint32_t destinationLength, uint32_t& produced) override {
        if (resampler_ && !drained_) {
            drained_ = true;
            for (;;) {
                resampled_.resize(static_cast<size_t>(4096) * mixChannels_);
                size_t outputDone = 0;
                if (soxr_process(resampler_, nullptr, 0, nullptr, resampled_.data(), 4096, &outputDone) != nullptr)
                    return false;
                if (outputDone == 0)
                    break;
                encode(resampled_.data(), outputDone);
            }
        }
        produced = deliver(destination, destinationLength);
        return true;
    }

private:
    static uint32_t clamp32(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); }

    // Output frames that `frames` input frames can give, with room for the
    // few frames that the resampler may hold back from one call and release
    // in the next.
    uint64_t outputFramesBound(uint64_t frames) const {
        if (!resampler_)
            return frames;
        return static_cast<uint64_t>(std::ceil(frames * ratio_)) + kSlackFrames;
    }

    // Input frames whose output surely fits into `outFrames` frames.
    uint64_t inputFramesFor(uint64_t outFrames) const {
        if (!resampler_)
            return outFrames;
        if (outFrames <= kSlackFrames)
            return 0;
        return static_cast<uint64_t>(std::floor((outFrames - kSlackFrames) / ratio_));
    }

    // Converts `frames` whole source frames and appends the result to the
    // pending output.
    bool process(const uint8_t* source, uint32_t frames) {
        decode(source, frames);
        if (!resampler_) {
            encode(mixIn_.data(), frames);
            return true;
        }
        resampled_.resize((static_cast<size_t>(std::ceil(frames * ratio_)) + kSlackFrames) * mixChannels_);
        const size_t capacity = resampled_.size() / mixChannels_;
        size_t consumed = 0;
        while (consumed < frames) {
            size_t inputDone = 0;
            size_t outputDone = 0;
            soxr_error_t error = soxr_process(resampler_, mixIn_.data() + consumed * mixChannels_, frames - consumed,
                                              &inputDone, resampled_.data(), capacity, &outputDone);
            if (error != nullptr || (inputDone == 0 && outputDone == 0))
                return false;
            consumed += inputDone;
            encode(resampled_.data(), outputDone);
        }
        return true;
    }

    // Source frames → 16-bit samples at the mixing channel count.
    void decode(const uint8_t* source, uint32_t frames) {
        const uint16_t bytesPerSample = src_.bitsPerSample / 8;
        mixIn_.resize(static_cast<size_t>(frames) * mixChannels_);
        for (uint32_t f = 0; f < frames; ++f) {
            const uint8_t* frame = source + static_cast<size_t>(f) * src_.blockAlign;
            if (src_.channels == mixChannels_) {
                for (uint16_t c = 0; c < mixChannels_; ++c)
                    mixIn_[f * mixChannels_ + c] = readPcmSample(frame + c * bytesPerSample, src_.bitsPerSample, 0);
            } else { // stereo to mono: the mean of both channels
                const int left = readPcmSample(frame, src_.bitsPerSample, 0);
                const int right = readPcmSample(frame + bytesPerSample, src_.bitsPerSample, 0);
                mixIn_[f] = static_cast<int16_t>((left + right) / 2);
            }
        }
    }

    // 16-bit samples at the mixing channel count → destination frames,
    // appended to the pending output.
    void encode(const int16_t* samples, size_t frames) {
        compactPending();
        const uint16_t bytesPerSample = dst_.bitsPerSample / 8;
        const size_t start = pending_.size();
        pending_.resize(start + frames * dst_.blockAlign);
        uint8_t* out = pending_.data() + start;
        for (size_t f = 0; f < frames; ++f) {
            for (uint16_t c = 0; c < dst_.channels; ++c) {
                const int16_t s = samples[f * mixChannels_ + std::min<uint16_t>(c, mixChannels_ - 1)];
                writePcmSample(s, dst_.bitsPerSample, out + f * dst_.blockAlign + c * bytesPerSample, 0);
            }
        }
    }

    void compactPending() {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_));
        pendingPos_ = 0;
    }

    uint32_t deliver(uint8_t* destination, uint32_t capacity) {
        const size_t waiting = pending_.size() - pendingPos_;
        const uint32_t n =
            static_cast<uint32_t>(std::min<size_t>(waiting, capacity / dst_.blockAlign * dst_.blockAlign));
        std::copy_n(pending_.data() + pendingPos_, n, destination);
        pendingPos_ += n;
        return n;
    }

    static constexpr uint64_t kSlackFrames = 16;

    TWaveFormatRecord src_;
    TWaveFormatRecord dst_;
    uint16_t mixChannels_;
    double ratio_;
    soxr_t resampler_ = nullptr;
    bool drained_ = false;
    std::vector<int16_t> mixIn_;
    std::vector<int16_t> resampled_;
    std::vector<uint8_t> pending_;
    size_t pendingPos_ = 0;
};

class PcmDriver final : public CodecDriver {
public:
    explicit PcmDriver(bool anyRate) : anyRate_(anyRate) {}

    const char* name() const override { return anyRate_ ? "PCM conversion, any rate" : "PCM conversion"; }

    uint32_t maxFormatSize() const override { return kFormatHeaderSize; }

    // Rule: the source must be a supported PCM format and the template must
    // ask for PCM. Each restricted field takes the template's value, every
    // other field the source's; the block align and byte rate follow. No
    // format fits when the result is not a supported PCM format.
    std::optional<TWaveFormatRecord> suggest(const TWaveFormatRecord& source, const TWaveFormatRecord& templ,
                                             uint32_t restrict) const override {
        if (!converts(source) || !honours(restrict, kRestrictTag, templ.formatTag, kTagPcm))
            return std::nullopt;
        auto pick = [restrict](uint32_t bit, auto templateValue, auto sourceValue) {
            return (restrict & bit) ? templateValue : sourceValue;
        };
        TWaveFormatRecord result = makePcm(pick(kRestrictChannels, templ.channels, source.channels),
                                           pick(kRestrictSamplesPerSec, templ.samplesPerSec, source.samplesPerSec),
                                           pick(kRestrictBitsPerSample, templ.bitsPerSample, source.bitsPerSample));
        if (!converts(result))
            return std::nullopt;
        return result;
    }

    std::unique_ptr<CodecStream> open(const TWaveFormatRecord& source, const TWaveFormatRecord& destination,
                                      bool /*nonRealTime*/) const override {
        if (!converts(source) || !converts(destination))
            return nullptr;
        auto stream = std::make_unique<PcmStream>(source, destination);
        if (!stream->init())
            return nullptr;
        return stream;
    }

private:
    bool converts(const TWaveFormatRecord& f) const {
        if (!anyRate_)
            return isSupportedPcm(f);
        return isConsistentPcm(f) && f.samplesPerSec >= kLowestRate && f.samplesPerSec <= kHighestRate;
    }

    bool anyRate_;
};

} // namespace

TWaveFormatRecord makePcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample) {
    TWaveFormatRecord r;
    r.formatTag = kTagPcm;
    r.channels = channels;
    r.samplesPerSec = samplesPerSec;
    r.bitsPerSample = bitsPerSample;
    r.blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    r.avgBytesPerSec = r.blockAlign * samplesPerSec;
    return r;
}

std::optional<TWaveFormatRecord> suggestForOneCodedFormat(const TWaveFormatRecord& source,
                                                          const TWaveFormatRecord& templ, uint32_t restrict,
                                                          const TWaveFormatRecord& coded,
                                                          bool (*takesPcm)(const TWaveFormatRecord&),
                                                          bool (*isCoded)(const TWaveFormatRecord&)) {
    if ((restrict & kRestrictTag) == 0)
        return std::nullopt;
    TWaveFormatRecord result;
    if (takesPcm(source) && templ.formatTag == coded.formatTag)
        result = coded;
    else if (isCoded(source) && templ.formatTag == kTagPcm)
        result = makePcm(coded.channels, coded.samplesPerSec,
                         (restrict & kRestrictBitsPerSample) ? templ.bitsPerSample : 16);
    else
        return std::nullopt;
    const bool honoured = honours(restrict, kRestrictChannels, templ.channels, result.channels) &&
                          honours(restrict, kRestrictSamplesPerSec, templ.samplesPerSec, result.samplesPerSec) &&
                          honours(restrict, kRestrictBitsPerSample, templ.bitsPerSample, result.bitsPerSample);
    if (!honoured || (result.formatTag == kTagPcm && !takesPcm(result)))
        return std::nullopt;
    return result;
}

bool isSupportedPcm(const TWaveFormatRecord& f) { return isConsistentPcm(f) && isSupportedRate(f.samplesPerSec); }

const std::vector<uint32_t>& supportedPcmRates() {
    static const std::vector<uint32_t> rates(kRates.begin(), kRates.end());
    return rates;
}

const CodecDriver& pcmDriver() {
    static const PcmDriver driver(false);
    return driver;
}

const CodecDriver& anyRatePcmDriver() {
    static const PcmDriver driver(true);
    return driver;
}

} // namespace acm
