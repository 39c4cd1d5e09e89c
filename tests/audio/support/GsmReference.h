#pragma once
// libgsm's WAV49 coder called directly: the reference against which the
// GSM 6.10 driver and the files written by the library are compared.

#include <gsm.h>

#include <cstdint>
#include <vector>

namespace gsm_reference {

// Whole 320-sample blocks of 65 bytes, the last one padded with silence.
inline std::vector<uint8_t> Encode(std::vector<int16_t> samples) {
    samples.resize((samples.size() + 319) / 320 * 320, 0);
    gsm g = gsm_create();
    int one = 1;
    gsm_option(g, GSM_OPT_WAV49, &one);
    std::vector<uint8_t> out(samples.size() / 320 * 65);
    for (size_t b = 0; b < samples.size() / 320; ++b) {
        gsm_encode(g, samples.data() + 320 * b, out.data() + 65 * b);
        gsm_encode(g, samples.data() + 320 * b + 160, out.data() + 65 * b + 32);
    }
    gsm_destroy(g);
    return out;
}

inline std::vector<int16_t> Decode(std::vector<uint8_t> blocks) {
    gsm g = gsm_create();
    int one = 1;
    gsm_option(g, GSM_OPT_WAV49, &one);
    std::vector<int16_t> out(blocks.size() / 65 * 320);
    for (size_t b = 0; b < blocks.size() / 65; ++b) {
        gsm_decode(g, blocks.data() + 65 * b, out.data() + 320 * b);
        gsm_decode(g, blocks.data() + 65 * b + 33, out.data() + 320 * b + 160);
    }
    gsm_destroy(g);
    return out;
}

} // namespace gsm_reference
