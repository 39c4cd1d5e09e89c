#pragma once
// PCM conversion: channels 1 and 2, 8 and 16 bits per sample, and the
// sample rates 8000, 11025, 22050, 44100 and 48000 Hz, between any two such
// formats. Rates are converted by libsoxr in streaming mode.

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& pcmDriver();

// True for a PCM record that this driver converts from or to (fields
// consistent: block align and byte rate follow from the basic fields).
bool isSupportedPcm(const TWaveFormatRecord& format);

// A complete PCM record from its basic fields.
TWaveFormatRecord makePcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);

} // namespace acm
