/*
 * Decides whether a PCM resampling step must come before the codec when the negotiation cannot
 * reach the target from the input's own rate. ResampleStepFor opens the file and reads its format,
 * then hands it to ResampleRateFor. ResampleRateFor tries the PCM driver's rates, nearest to the
 * input's rate first. It keeps the first rate that the codec accepts and that a conversion chain
 * then reaches.
 */
#include "tools/ConvertRoad.h"

#include "audio/UDSACMFormat.h"
#include "audio/UDSWaveStream.h"
#include "audio/acm/PcmDriver.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t TagPCM = WaveFormatRecord::TagPCM;

std::unique_ptr<TDSWaveFormat> PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    auto format = std::make_unique<TDSWaveFormat>();
    format->SetFormatTag(TagPCM).SetChannels(channels).SetSamplesPerSec(rate).SetBitsPerSample(bits);
    return format;
}

// True when the target's codec takes mono 16-bit PCM of `rate` directly.
bool CodecTakes(uint32_t rate, const TDSWaveFormat& target) {
    // The probe is always mono 16-bit, whatever the input's channels and bits; the full chain
    // built later checks those.
    auto pcm = PcmFormat(1, rate, 16);
    return HDSACMFormat::AcmSuggest(*pcm, target) != nullptr;
}

} // namespace

void InstallResampling() { acm::installDriver(acm::anyRatePcmDriver()); }

std::optional<uint32_t> ResampleRateFor(TDSWaveFormat& input, const TDSWaveFormat& target) {
    // Only an incomplete-free PCM input headed for a non-PCM target with a tag can need this step.
    if (!input.IsComplete() || input.GetFormatTag() != TagPCM || !target.HasFormatTag() ||
        target.GetFormatTag() == TagPCM)
        return std::nullopt;
    // When a chain already exists from the input's own rate, no resampling is added.
    if (HDSACMFormat::BuildConversionChain(input, target))
        return std::nullopt;
    // The PCM driver's rates, nearest to the input's first.
    const int64_t inputRate = input.GetSamplesPerSec();
    std::vector<uint32_t> rates = acm::supportedPcmRates();
    // For a 16000 Hz input, 11025 (4975 Hz away) sorts before 22050 (6050 Hz away). Rates at equal
    // distance keep the driver's order.
    std::stable_sort(rates.begin(), rates.end(), [inputRate](uint32_t a, uint32_t b) {
        return std::abs(int64_t(a) - inputRate) < std::abs(int64_t(b) - inputRate);
    });
    for (uint32_t rate : rates) {
        if (!CodecTakes(rate, target))
            continue;
        // The candidate keeps the input's channels and sample size, so the chain is tested on the
        // real data shape.
        auto resampled = PcmFormat(input.GetChannels(), rate, input.GetBitsPerSample());
        if (HDSACMFormat::BuildConversionChain(*resampled, target))
            return rate;
    }
    return std::nullopt;
}

std::unique_ptr<TDSWaveFormat> ResampleStepFor(const std::string& input, const TDSWaveFormat& target) {
    auto reader = TDSMMIOWaveStream::OpenForReading(input);
    if (!reader)
        return nullptr;
    // Streams whose format is not a TDSWaveStreamFormat give no step.
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(reader->GetFormat());
    if (format == nullptr)
        return nullptr;
    TDSWaveFormat& wave = format->WaveFormat();
    const auto rate = ResampleRateFor(wave, target);
    if (!rate)
        return nullptr;
    auto step = std::make_unique<TDSWaveFormat>();
    // Only the tag and rate are set on the step; channels and bits stay unset.
    step->SetFormatTag(TagPCM).SetSamplesPerSec(*rate);
    return step;
}
