#pragma once
// Reads an Ogg Opus file back with libopusfile, the reference decoder: the
// identification and comment headers as stored, and the decoded samples at
// 48 kHz with the pre-skip and the end trimming applied.

#include <opusfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace opus_decoding {

struct Decoded {
    bool ok = false;
    int channels = 0;
    uint32_t inputRate = 0;   // the rate the header says the input had
    unsigned preSkip = 0;     // samples at 48 kHz
    int64_t totalSamples = 0; // what the file says it decodes to, at 48 kHz
    std::string vendor;
    std::string encoder;          // the comment header's "ENCODER" entry
    std::vector<int16_t> samples; // decoded, 48 kHz
};

inline Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded d;
    int error = 0;
    OggOpusFile* of = op_open_memory(file.data(), file.size(), &error);
    if (of == nullptr)
        return d;
    const OpusHead* head = op_head(of, -1);
    const OpusTags* tags = op_tags(of, -1);
    d.channels = head->channel_count;
    d.inputRate = head->input_sample_rate;
    d.preSkip = head->pre_skip;
    d.totalSamples = op_pcm_total(of, -1);
    d.vendor = tags->vendor != nullptr ? tags->vendor : "";
    if (const char* encoder = opus_tags_query(tags, "ENCODER", 0))
        d.encoder = encoder;
    std::vector<opus_int16> block(5760 * 2);
    int n = 0;
    while ((n = op_read(of, block.data(), static_cast<int>(block.size()), nullptr)) > 0)
        d.samples.insert(d.samples.end(), block.begin(), block.begin() + n * d.channels);
    op_free(of);
    d.ok = n == 0;
    return d;
}

} // namespace opus_decoding
