#pragma once
// Ogg Opus voice files: a writing stage that takes 16-bit mono PCM of any
// rate and writes it as an Ogg Opus stream (libopus through libopusenc,
// which does the Ogg framing and the resampling to the codec's 48 kHz).
//
// The file plays back at the input's exact length, lined up with it: the
// header's pre-skip covers the encoder's look-ahead (the resampler is
// primed so that it adds no delay of its own), and the last page's granule
// position cuts the padding of the last frame. The comment
// header names the program that made the file.

#include "audio/ByteStream.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OggOpusEnc;
struct OggOpusComments;

struct TDSOpusVoiceSettings {
    // Target of the variable bit rate, in bits per second: speech stays
    // intelligible, and with the Ogg framing the file is still smaller than
    // GSM 6.10's 13 kbit/s.
    int32_t BitRate = 11000;
    // The comment header's "ENCODER" entry ("Parlora 1.2.3").
    std::string EncoderName;
};

class TDSOpusWriteStream : public TDSStream {
public:
    // A stage writing to `output` (not owned; it must outlive the stage) for
    // PCM of `input`, which must be complete 16-bit mono PCM. Nothing when
    // the format is another one or the encoder cannot be made.
    static std::unique_ptr<TDSOpusWriteStream> Create(TStream& output, const TDSFormat& input,
                                                      const TDSOpusVoiceSettings& settings);
    ~TDSOpusWriteStream() override;
    const char* ClassName() const override { return "TDSOpusWriteStream"; }

    TDSFormat* GetFormat() override { return FFormat.get(); }
    // Takes whole and partial samples; a byte left over waits for the next
    // write. The count accepted, or -1 once encoding or writing failed.
    int32_t Write(const TDSArea& area) override;
    // Encodes what is held back, writes the last page with the end trimming
    // and reports whether every page reached the output. A half sample left
    // over makes it fail: the input was not 16-bit PCM after all.
    bool Finish() override;

    // Samples taken so far (at the input rate).
    uint64_t SamplesTaken() const { return FSamplesTaken; }

private:
    TDSOpusWriteStream(TStream& output, std::unique_ptr<TDSWaveFormat> format);
    bool Open(const TDSOpusVoiceSettings& settings);
    bool Encode(const uint8_t* bytes, uint32_t count);
    static int WritePage(void* self, const unsigned char* page, int32_t length);
    static int ClosePage(void* self);

    TStream& FOutput;
    std::unique_ptr<TDSWaveFormat> FFormat;
    OggOpusComments* FComments = nullptr;
    OggOpusEnc* FEncoder = nullptr;
    std::vector<int16_t> FSamples;
    uint8_t FHeldByte = 0;
    bool FHoldsByte = false;
    bool FFailed = false;
    bool FFinished = false;
    uint64_t FSamplesTaken = 0;
};
