#include "audio/UDSOpusStream.h"

#include "audio/UDSWaveStream.h"

#include <opus/opusenc.h>

#include <cstring>

namespace {

// The wave format of a stream format or of a wave format.
const TDSWaveFormat* WaveFormatOf(const TDSFormat& format) {
    if (auto* stream = dynamic_cast<const TDSWaveStreamFormat*>(&format))
        return &stream->WaveFormat();
    return dynamic_cast<const TDSWaveFormat*>(&format);
}

bool IsMono16BitPcm(TDSWaveFormat& format) {
    return format.IsComplete() && format.GetFormatTag() == WaveFormatRecord::TagPCM && format.GetChannels() == 1 &&
           format.GetBitsPerSample() == 16 && format.GetSamplesPerSec() > 0;
}

} // namespace

std::unique_ptr<TDSOpusWriteStream> TDSOpusWriteStream::Create(TStream& output, const TDSFormat& input,
                                                               const TDSOpusVoiceSettings& settings) {
    const TDSWaveFormat* given = WaveFormatOf(input);
    if (given == nullptr)
        return nullptr;
    auto format = std::make_unique<TDSWaveFormat>();
    format->Assign(given);
    if (!IsMono16BitPcm(*format))
        return nullptr;
    std::unique_ptr<TDSOpusWriteStream> stream(new TDSOpusWriteStream(output, std::move(format)));
    if (!stream->Open(settings))
        return nullptr;
    return stream;
}

TDSOpusWriteStream::TDSOpusWriteStream(TStream& output, std::unique_ptr<TDSWaveFormat> format)
    : FOutput(output), FFormat(std::move(format)) {}

TDSOpusWriteStream::~TDSOpusWriteStream() {
    if (FEncoder != nullptr && !FFinished)
        Finish();
    if (FEncoder != nullptr)
        ope_encoder_destroy(FEncoder);
    if (FComments != nullptr)
        ope_comments_destroy(FComments);
}

bool TDSOpusWriteStream::Open(const TDSOpusVoiceSettings& settings) {
    FComments = ope_comments_create();
    if (FComments == nullptr)
        return false;
    if (!settings.EncoderName.empty() && ope_comments_add(FComments, "ENCODER", settings.EncoderName.c_str()) != OPE_OK)
        return false;
    // The audio band is left to the encoder: limiting it to what an 8000 Hz
    // take holds made the decoded speech follow the take less closely at
    // the same rate.
    const OpusEncCallbacks callbacks = {&TDSOpusWriteStream::WritePage, &TDSOpusWriteStream::ClosePage};
    const uint32_t rate = FFormat->GetSamplesPerSec();
    int error = OPE_OK;
    FEncoder = ope_encoder_create_callbacks(&callbacks, this, FComments, static_cast<opus_int32>(rate), 1, 0, &error);
    if (FEncoder == nullptr || error != OPE_OK)
        return false;
    // No room for editing the comments later: a few seconds of speech are
    // only a few kilobytes, and half a kilobyte of padding would show.
    return ope_encoder_ctl(FEncoder, OPE_SET_COMMENT_PADDING(0)) == OPE_OK &&
           ope_encoder_ctl(FEncoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP)) == OPE_OK &&
           ope_encoder_ctl(FEncoder, OPUS_SET_VBR(1)) == OPE_OK &&
           ope_encoder_ctl(FEncoder, OPUS_SET_BITRATE(settings.BitRate)) == OPE_OK;
}

int TDSOpusWriteStream::WritePage(void* self, const unsigned char* page, int32_t length) {
    auto* stream = static_cast<TDSOpusWriteStream*>(self);
    while (length > 0) {
        const int32_t written = stream->FOutput.Write(page, length);
        if (written <= 0)
            return 1;
        page += written;
        length -= written;
    }
    return 0;
}

// The output belongs to the caller, who closes it.
int TDSOpusWriteStream::ClosePage(void*) { return 0; }

int32_t TDSOpusWriteStream::Write(const TDSArea& area) {
    if (FFailed || FFinished)
        return -1;
    const uint8_t* bytes = AreaBytes(area);
    uint32_t count = area.Size;
    if (count == 0)
        return 0;
    if (FHoldsByte) {
        const uint8_t pair[2] = {FHeldByte, bytes[0]};
        FHoldsByte = false;
        if (!Encode(pair, 2))
            return -1;
        ++bytes;
        --count;
    }
    if (count % 2 != 0) {
        FHeldByte = bytes[count - 1];
        FHoldsByte = true;
        --count;
    }
    if (count > 0 && !Encode(bytes, count))
        return -1;
    return static_cast<int32_t>(area.Size);
}

bool TDSOpusWriteStream::Encode(const uint8_t* bytes, uint32_t count) {
    const uint32_t samples = count / 2;
    FSamples.resize(samples);
    for (uint32_t i = 0; i < samples; ++i)
        FSamples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (ope_encoder_write(FEncoder, FSamples.data(), static_cast<int>(samples)) != OPE_OK) {
        FFailed = true;
        return false;
    }
    FSamplesTaken += samples;
    return true;
}

bool TDSOpusWriteStream::Finish() {
    if (FFinished)
        return !FFailed;
    FFinished = true;
    if (FHoldsByte)
        FFailed = true;
    // The encoder library cannot drain a stream that never took a sample
    // (it aborts on its own consistency check); one silent sample makes
    // the same file an empty take gives: one frame of silence.
    if (FSamplesTaken == 0 && !FFailed) {
        const uint8_t silence[2] = {0, 0};
        Encode(silence, 2);
    }
    // Draining writes the last frames and the page that trims them to the
    // length taken; it runs after a failure too, so the encoder lets go.
    if (ope_encoder_drain(FEncoder) != OPE_OK)
        FFailed = true;
    return !FFailed;
}
