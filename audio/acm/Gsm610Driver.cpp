// GSM 6.10 driver over libgsm (WAV49 packing).

#include "audio/acm/Gsm610Driver.h"
#include "audio/acm/BlockStream.h"
#include "audio/acm/PcmDriver.h"

#include <gsm.h>

#include <algorithm>
#include <array>

namespace acm {
namespace {

constexpr uint32_t kGsmRate = 8000;
constexpr int kFrameSamples = kGsmSamplesPerBlock / 2;
// libgsm's first frame of a pair ends in a provisional byte that the second
// call rewrites, so the encoder writes the second frame from offset 32; the
// decoder reads the first frame's 33 bytes and the second from offset 33.
constexpr int kEncoderSecondFrameOffset = 32;
constexpr int kDecoderSecondFrameOffset = 33;

bool isGsmPcm(const TWaveFormatRecord& f) {
    return isSupportedPcm(f) && f.channels == 1 && f.samplesPerSec == kGsmRate;
}

bool isGsm(const TWaveFormatRecord& f) { return f == gsm610Format(); }

// A libgsm handle set up for WAV49 blocks; one per stream and direction.
class GsmHandle {
public:
    GsmHandle() : handle_(gsm_create()) {
        int one = 1;
        if (handle_ && gsm_option(handle_, GSM_OPT_WAV49, &one) == -1) {
            gsm_destroy(handle_);
            handle_ = nullptr;
        }
    }
    ~GsmHandle() {
        if (handle_)
            gsm_destroy(handle_);
    }
    GsmHandle(const GsmHandle&) = delete;
    GsmHandle& operator=(const GsmHandle&) = delete;

    gsm get() const { return handle_; }

private:
    gsm handle_;
};

class GsmEncoder final : public BlockStream {
public:
    explicit GsmEncoder(uint16_t bits) : BlockStream(kGsmSamplesPerBlock * (bits / 8), kGsmBlockBytes), bits_(bits) {}
    bool valid() const { return handle_.get() != nullptr; }

private:
    bool convertBlock(const uint8_t* source, uint32_t, uint32_t offset, uint8_t* destination) override {
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = readPcmSample(source + offset, bits_, i);
        encodePair(destination);
        return true;
    }

    // The last partial block is completed with silence, as players only
    // decode whole blocks.
    bool convertTail(const uint8_t* source, uint32_t length, uint8_t* destination, Used& used) override {
        const size_t count = length / (bits_ / 8);
        samples_.fill(0);
        for (size_t i = 0; i < count; ++i)
            samples_[i] = readPcmSample(source, bits_, i);
        encodePair(destination);
        used.source += length;
        used.destination += kGsmBlockBytes;
        return true;
    }

    void encodePair(uint8_t* block) {
        gsm_encode(handle_.get(), samples_.data(), block);
        gsm_encode(handle_.get(), samples_.data() + kFrameSamples, block + kEncoderSecondFrameOffset);
    }

    uint16_t bits_;
    GsmHandle handle_;
    std::array<gsm_signal, kGsmSamplesPerBlock> samples_{};
};

class GsmDecoder final : public BlockStream {
public:
    explicit GsmDecoder(uint16_t bits) : BlockStream(kGsmBlockBytes, kGsmSamplesPerBlock * (bits / 8)), bits_(bits) {}
    bool valid() const { return handle_.get() != nullptr; }

private:
    bool convertBlock(const uint8_t* source, uint32_t, uint32_t offset, uint8_t* destination) override {
        // libgsm's decoder takes a non-const block pointer but only reads it.
        std::copy_n(source + offset, kGsmBlockBytes, block_.begin());
        if (gsm_decode(handle_.get(), block_.data(), samples_.data()) != 0 ||
            gsm_decode(handle_.get(), block_.data() + kDecoderSecondFrameOffset, samples_.data() + kFrameSamples) != 0)
            return false;
        for (size_t i = 0; i < samples_.size(); ++i)
            writePcmSample(samples_[i], bits_, destination, i);
        return true;
    }

    // A partial block cannot be decoded; its bytes are dropped.
    bool convertTail(const uint8_t*, uint32_t length, uint8_t*, Used& used) override {
        used.source += length;
        return true;
    }

    uint16_t bits_;
    GsmHandle handle_;
    std::array<gsm_byte, kGsmBlockBytes> block_{};
    std::array<gsm_signal, kGsmSamplesPerBlock> samples_{};
};

class Gsm610Driver final : public CodecDriver {
public:
    const char* name() const override { return "GSM 6.10"; }

    uint32_t maxFormatSize() const override { return gsm610Format().recordSize(); }

    // Rule, encoding: the template asks for tag 49 and the source is 8000 Hz
    // mono PCM of 8 or 16 bits; the result is the one GSM 6.10 format, so a
    // restricted field must hold its value (1 channel, 8000 Hz, 0 bits).
    // Rule, decoding: the template asks for PCM and the source is the GSM
    // 6.10 format; the result is 8000 Hz mono PCM of 16 bits, or of 8 bits
    // when the template restricts the sample size to 8.
    std::optional<TWaveFormatRecord> suggest(const TWaveFormatRecord& source, const TWaveFormatRecord& templ,
                                             uint32_t restrict) const override {
        return suggestForOneCodedFormat(source, templ, restrict, gsm610Format(), isGsmPcm, isGsm);
    }

    std::unique_ptr<CodecStream> open(const TWaveFormatRecord& source, const TWaveFormatRecord& destination,
                                      bool /*nonRealTime*/) const override {
        if (isGsmPcm(source) && isGsm(destination)) {
            auto encoder = std::make_unique<GsmEncoder>(source.bitsPerSample);
            return encoder->valid() ? std::move(encoder) : nullptr;
        }
        if (isGsm(source) && isGsmPcm(destination)) {
            auto decoder = std::make_unique<GsmDecoder>(destination.bitsPerSample);
            return decoder->valid() ? std::move(decoder) : nullptr;
        }
        return nullptr;
    }
};

} // namespace

TWaveFormatRecord gsm610Format() {
    TWaveFormatRecord r;
    r.formatTag = kTagGsm610;
    r.channels = 1;
    r.samplesPerSec = kGsmRate;
    r.avgBytesPerSec = kGsmRate * kGsmBlockBytes / kGsmSamplesPerBlock;
    r.blockAlign = kGsmBlockBytes;
    r.bitsPerSample = 0;
    r.extra = {static_cast<uint8_t>(kGsmSamplesPerBlock & 0xFF), static_cast<uint8_t>(kGsmSamplesPerBlock >> 8)};
    return r;
}

const CodecDriver& gsm610Driver() {
    static const Gsm610Driver driver;
    return driver;
}

} // namespace acm
