#pragma once
// PCM conversion: channels 1 and 2, 8 and 16 bits per sample, and the
// sample rates 8000, 11025, 22050, 44100 and 48000 Hz, between any two such
// formats. Rates are converted by libsoxr in streaming mode.

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& pcmDriver();

// The same conversions between any two rates from 1000 to 192000 Hz. Not
// installed by default: a caller that must resample recordings of other
// rates (parlora-convert) installs it behind the others, so that the
// negotiation's answers for the rates above stay those of pcmDriver().
const CodecDriver& anyRatePcmDriver();

// The sample rates of pcmDriver(), lowest first.
const std::vector<uint32_t>& supportedPcmRates();

// True for a PCM record that this driver converts from or to (fields
// consistent: block align and byte rate follow from the basic fields).
bool isSupportedPcm(const TWaveFormatRecord& format);

// A complete PCM record from its basic fields.
TWaveFormatRecord makePcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);

// The suggestion rule of a driver with one coded format over PCM of that
// format's rate and channels (GSM 6.10, TrueSpeech). Without a restricted
// tag there is no suggestion.
//  - Encoding: the template asks for the coded format's tag and the source
//    is PCM the codec takes (takesPcm); the result is `coded`.
//  - Decoding: the template asks for PCM and the source is the coded format
//    (isCoded); the result is PCM of 16 bits, or of the template's size when
//    it restricts it, and must be PCM the codec gives (takesPcm).
// Either way a restricted field must hold the result's value.
std::optional<TWaveFormatRecord> suggestForOneCodedFormat(const TWaveFormatRecord& source,
                                                          const TWaveFormatRecord& templ, uint32_t restrict,
                                                          const TWaveFormatRecord& coded,
                                                          bool (*takesPcm)(const TWaveFormatRecord&),
                                                          bool (*isCoded)(const TWaveFormatRecord&));

} // namespace acm
