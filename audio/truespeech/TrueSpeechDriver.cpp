#include "audio/truespeech/TrueSpeechDriver.h"

#include <algorithm>
#include <array>

#include "audio/acm/BlockStream.h"
#include "audio/acm/PcmDriver.h"
#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "audio/truespeech/TrueSpeechFormat.h"

namespace acm {
namespace {

using truespeech::kFrameBytes;
using truespeech::kFrameSamples;

bool isTrueSpeechPcm(const TWaveFormatRecord& f) {
    return isSupportedPcm(f) && f.channels == truespeech::kChannels && f.samplesPerSec == truespeech::kSampleRate;
}

// Files from other writers may differ in the byte rate or the extra bytes;
// what decoding needs is mono, 8000 Hz and 32-byte blocks.
bool isTrueSpeech(const TWaveFormatRecord& f) {
    return f.formatTag == kTagTrueSpeech && f.channels == truespeech::kChannels &&
           f.samplesPerSec == truespeech::kSampleRate && f.blockAlign == truespeech::kBlockAlign;
}

class TrueSpeechEncoding final : public BlockStream {
public:
    explicit TrueSpeechEncoding(uint16_t bits) : BlockStream(kFrameSamples * (bits / 8), kFrameBytes), bits_(bits) {}

private:
    bool convertBlock(const uint8_t* source, uint32_t sourceLength, uint32_t offset, uint8_t* destination) override {
        const int bytesPerSample = bits_ / 8;
        const int available = int((sourceLength - offset) / uint32_t(bytesPerSample));
        const int count = std::min(available, kFrameSamples + truespeech::Encoder::kLookahead);
        for (int i = 0; i < count; ++i)
            samples_[size_t(i)] = readPcmSample(source + offset, bits_, size_t(i));
        encoder_.encodeFrame(samples_.data(), samples_.data() + kFrameSamples, count - kFrameSamples, destination);
        return true;
    }

    // The end of a take: the last samples, completed with silence.
    bool convertTail(const uint8_t* source, uint32_t length, uint8_t* destination, Used& used) override {
        const size_t count = length / uint32_t(bits_ / 8);
        samples_.fill(0);
        for (size_t i = 0; i < count; ++i)
            samples_[i] = readPcmSample(source, bits_, i);
        encoder_.encodeFrame(samples_.data(), nullptr, 0, destination);
        used.source += length;
        used.destination += kFrameBytes;
        return true;
    }

    uint16_t bits_;
    truespeech::Encoder encoder_;
    std::array<int16_t, kFrameSamples + truespeech::Encoder::kLookahead> samples_{};
};

class TrueSpeechDecoding final : public BlockStream {
public:
    explicit TrueSpeechDecoding(uint16_t bits) : BlockStream(kFrameBytes, kFrameSamples * (bits / 8)), bits_(bits) {}

private:
    bool convertBlock(const uint8_t* source, uint32_t, uint32_t offset, uint8_t* destination) override {
        std::array<int16_t, kFrameSamples> samples;
        decoder_.decodeFrame(source + offset, samples.data());
        for (size_t i = 0; i < samples.size(); ++i)
            writePcmSample(samples[i], bits_, destination, i);
        return true;
    }

    // A partial frame cannot be decoded; its bytes are dropped.
    bool convertTail(const uint8_t*, uint32_t length, uint8_t*, Used& used) override {
        used.source += length;
        return true;
    }

    uint16_t bits_;
    truespeech::Decoder decoder_;
};

class TrueSpeechDriver final : public CodecDriver {
public:
    const char* name() const override { return "DSP Group TrueSpeech"; }

    uint32_t maxFormatSize() const override { return trueSpeechFormat().recordSize(); }

    // Rule, encoding: the template asks for tag 34 and the source is 8000 Hz
    // mono PCM of 8 or 16 bits; the result is the one TrueSpeech format, so
    // a restricted field must hold its value (1 channel, 8000 Hz, 1 bit).
    // Rule, decoding: the template asks for PCM and the source is TrueSpeech
    // (mono, 8000 Hz, 32-byte blocks); the result is 8000 Hz mono PCM of 16
    // bits, or of 8 bits when the template restricts the sample size to 8.
    std::optional<TWaveFormatRecord> suggest(const TWaveFormatRecord& source, const TWaveFormatRecord& templ,
                                             uint32_t restrict) const override {
        return suggestForOneCodedFormat(source, templ, restrict, trueSpeechFormat(), isTrueSpeechPcm, isTrueSpeech);
    }

    std::unique_ptr<CodecStream> open(const TWaveFormatRecord& source, const TWaveFormatRecord& destination,
                                      bool /*nonRealTime*/) const override {
        if (isTrueSpeechPcm(source) && destination == trueSpeechFormat())
            return std::make_unique<TrueSpeechEncoding>(source.bitsPerSample);
        if (isTrueSpeech(source) && isTrueSpeechPcm(destination))
            return std::make_unique<TrueSpeechDecoding>(destination.bitsPerSample);
        return nullptr;
    }
};

} // namespace

TWaveFormatRecord trueSpeechFormat() {
    TWaveFormatRecord r;
    r.formatTag = kTagTrueSpeech;
    r.channels = truespeech::kChannels;
    r.samplesPerSec = truespeech::kSampleRate;
    r.avgBytesPerSec = truespeech::kAvgBytesPerSec;
    r.blockAlign = truespeech::kBlockAlign;
    r.bitsPerSample = truespeech::kBitsPerSample;
    const auto extra = truespeech::formatExtraBytes();
    r.extra.assign(extra.begin(), extra.end());
    return r;
}

const CodecDriver& trueSpeechDriver() {
    static const TrueSpeechDriver driver;
    return driver;
}

} // namespace acm
