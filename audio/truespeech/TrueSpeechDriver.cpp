#include "audio/truespeech/TrueSpeechDriver.h"

#include <algorithm>
#include <array>

#include "audio/acm/PcmDriver.h"
#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "audio/truespeech/TrueSpeechFormat.h"

namespace acm {
namespace {

using truespeech::kFrameBytes;
using truespeech::kFrameSamples;

bool isTrueSpeechPcm(const TWaveFormatRecord& f)
{
    return isSupportedPcm(f) && f.channels == truespeech::kChannels && f.samplesPerSec == truespeech::kSampleRate;
}

// Files from other writers may differ in the byte rate or the extra bytes;
// what decoding needs is mono, 8000 Hz and 32-byte blocks.
bool isTrueSpeech(const TWaveFormatRecord& f)
{
    return f.formatTag == kTagTrueSpeech && f.channels == truespeech::kChannels &&
           f.samplesPerSec == truespeech::kSampleRate && f.blockAlign == truespeech::kBlockAlign;
}

int16_t readSample(const uint8_t* pcm, uint16_t bits, int i)
{
    if (bits == 8)
        return int16_t((pcm[i] - 128) * 256);
    return int16_t(uint16_t(pcm[2 * i] | pcm[2 * i + 1] << 8));
}

void writeSample(int16_t s, uint16_t bits, uint8_t* pcm, int i)
{
    if (bits == 8) {
        pcm[i] = uint8_t(std::min((s + 128) >> 8, 127) + 128);
    } else {
        pcm[2 * i] = uint8_t(s);
        pcm[2 * i + 1] = uint8_t(uint16_t(s) >> 8);
    }
}

// Whole-block bookkeeping shared by both directions.
class FrameStream : public CodecStream {
protected:
    FrameStream(uint32_t sourceBlock, uint32_t destinationBlock)
        : sourceBlock_(sourceBlock), destinationBlock_(destinationBlock)
    {
    }

    uint32_t destinationSizeFor(uint32_t sourceBytes) const override
    {
        const uint64_t blocks = (uint64_t(sourceBytes) + sourceBlock_ - 1) / sourceBlock_;
        return uint32_t(std::min<uint64_t>(blocks * destinationBlock_, UINT32_MAX));
    }

    uint32_t sourceSizeFor(uint32_t destinationBytes) const override
    {
        return uint32_t(std::min<uint64_t>(uint64_t(destinationBytes / destinationBlock_) * sourceBlock_, UINT32_MAX));
    }

    bool convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t destinationLength,
                 bool blockAlign, Used& used) override
    {
        used = {};
        const uint32_t room = destinationLength / destinationBlock_;
        const uint32_t whole = std::min(sourceLength / sourceBlock_, room);
        for (uint32_t b = 0; b < whole; ++b)
            convertBlock(source, sourceLength, b * sourceBlock_, destination + b * destinationBlock_);
        used = {whole * sourceBlock_, whole * destinationBlock_};
        const uint32_t rest = sourceLength - used.source;
        if (!blockAlign && rest > 0 && rest < sourceBlock_ && whole < room)
            convertRest(source + used.source, rest, destination + used.destination, used);
        return true;
    }

    // The block at `offset` of the source; the bytes after it are there for
    // a look ahead.
    virtual void convertBlock(const uint8_t* source, uint32_t sourceLength, uint32_t offset, uint8_t* destination) = 0;
    virtual void convertRest(const uint8_t* source, uint32_t length, uint8_t* destination, Used& used) = 0;

    uint32_t sourceBlock_;
    uint32_t destinationBlock_;
};

class TrueSpeechEncoding final : public FrameStream {
public:
    explicit TrueSpeechEncoding(uint16_t bits) : FrameStream(kFrameSamples * (bits / 8), kFrameBytes), bits_(bits) {}

private:
    void convertBlock(const uint8_t* source, uint32_t sourceLength, uint32_t offset, uint8_t* destination) override
    {
        const int bytesPerSample = bits_ / 8;
        const int available = int((sourceLength - offset) / uint32_t(bytesPerSample));
        const int count = std::min(available, kFrameSamples + truespeech::Encoder::kLookahead);
        for (int i = 0; i < count; ++i)
            samples_[size_t(i)] = readSample(source + offset, bits_, i);
        encoder_.encodeFrame(samples_.data(), samples_.data() + kFrameSamples, count - kFrameSamples, destination);
    }

    // The end of a take: the last samples, completed with silence.
    void convertRest(const uint8_t* source, uint32_t length, uint8_t* destination, Used& used) override
    {
        const int count = int(length / uint32_t(bits_ / 8));
        samples_.fill(0);
        for (int i = 0; i < count; ++i)
            samples_[size_t(i)] = readSample(source, bits_, i);
        encoder_.encodeFrame(samples_.data(), nullptr, 0, destination);
        used.source += length;
        used.destination += kFrameBytes;
    }

    uint16_t bits_;
    truespeech::Encoder encoder_;
    std::array<int16_t, kFrameSamples + truespeech::Encoder::kLookahead> samples_{};
};

class TrueSpeechDecoding final : public FrameStream {
public:
    explicit TrueSpeechDecoding(uint16_t bits) : FrameStream(kFrameBytes, kFrameSamples * (bits / 8)), bits_(bits) {}

private:
    void convertBlock(const uint8_t* source, uint32_t, uint32_t offset, uint8_t* destination) override
    {
        std::array<int16_t, kFrameSamples> samples;
        decoder_.decodeFrame(source + offset, samples.data());
        for (int i = 0; i < kFrameSamples; ++i)
            writeSample(samples[size_t(i)], bits_, destination, i);
    }

    // A partial frame cannot be decoded; its bytes are dropped.
    void convertRest(const uint8_t*, uint32_t length, uint8_t*, Used& used) override { used.source += length; }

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
                                        uint32_t restrict) const override
    {
        if ((restrict & kRestrictTag) == 0)
            return std::nullopt;
        TWaveFormatRecord result;
        if (isTrueSpeechPcm(source) && templ.formatTag == kTagTrueSpeech)
            result = trueSpeechFormat();
        else if (isTrueSpeech(source) && templ.formatTag == kTagPcm)
            result = makePcm(truespeech::kChannels, truespeech::kSampleRate,
                             (restrict & kRestrictBitsPerSample) ? templ.bitsPerSample : 16);
        else
            return std::nullopt;
        const bool honoured = honours(restrict, kRestrictChannels, templ.channels, result.channels) &&
                              honours(restrict, kRestrictSamplesPerSec, templ.samplesPerSec, result.samplesPerSec) &&
                              honours(restrict, kRestrictBitsPerSample, templ.bitsPerSample, result.bitsPerSample);
        if (!honoured || (result.formatTag == kTagPcm && !isTrueSpeechPcm(result)))
            return std::nullopt;
        return result;
    }

    std::unique_ptr<CodecStream> open(const TWaveFormatRecord& source, const TWaveFormatRecord& destination,
                                      bool /*nonRealTime*/) const override
    {
        if (isTrueSpeechPcm(source) && destination == trueSpeechFormat())
            return std::make_unique<TrueSpeechEncoding>(source.bitsPerSample);
        if (isTrueSpeech(source) && isTrueSpeechPcm(destination))
            return std::make_unique<TrueSpeechDecoding>(destination.bitsPerSample);
        return nullptr;
    }
};

} // namespace

TWaveFormatRecord trueSpeechFormat()
{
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

const CodecDriver& trueSpeechDriver()
{
    static const TrueSpeechDriver driver;
    return driver;
}

} // namespace acm
