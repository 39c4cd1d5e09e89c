#pragma once
// Wave format descriptors for audio tests, made from the codec drivers'
// records: PCM by its basic fields, GSM 6.10 complete, templates by tag.

#include "audio/UDSWaveFormat.h"
#include "audio/acm/Gsm610Driver.h"
#include "audio/acm/PcmDriver.h"

#include <memory>
#include <string>

namespace wave_formats {

inline std::unique_ptr<TDSWaveFormat> FromRecord(const TWaveFormatRecord& record) {
    auto f = std::make_unique<TDSWaveFormat>();
    f->EnsureCapacity(int32_t(record.recordSize()));
    record.toBytes(f->GetData(), uint32_t(f->Capacity()));
    f->MarkComplete();
    return f;
}

inline std::unique_ptr<TDSWaveFormat> Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    auto f = std::make_unique<TDSWaveFormat>();
    f->SetFormatTag(1).SetChannels(channels).SetSamplesPerSec(rate).SetBitsPerSample(bits);
    f->IsComplete();
    return f;
}

inline std::unique_ptr<TDSWaveFormat> Gsm() { return FromRecord(acm::gsm610Format()); }

inline std::unique_ptr<TDSWaveFormat> TagOnly(uint16_t tag) {
    auto f = std::make_unique<TDSWaveFormat>();
    f->SetFormatTag(tag);
    return f;
}

// "tag/channels/rate/bits" of a descriptor's known fields, for messages
// and comparisons; "-" for an unknown field.
inline std::string Describe(const TDSWaveFormat& f) {
    auto field = [&](uint32_t bit, auto get) { return (f.Flags() & bit) ? std::to_string(get()) : std::string("-"); };
    return field(dswfFormatTag, [&] { return f.GetFormatTag(); }) + "/" +
           field(dswfChannels, [&] { return f.GetChannels(); }) + "/" +
           field(dswfSamplesPerSec, [&] { return f.GetSamplesPerSec(); }) + "/" +
           field(dswfBitsPerSample, [&] { return f.GetBitsPerSample(); });
}

} // namespace wave_formats
