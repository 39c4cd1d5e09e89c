/*
 * Reads and writes WAVE files through a RIFF chunk layer. Opening for reading descends into the
 * RIFF form, reads "fmt " and an optional "fact", and stops inside "data"; opening for writing
 * creates "fmt ", adds "fact" when it holds a count, and leaves "data" open. The resulting stream
 * keeps both chunk records and passes all I/O to a child window over the data area until Finish
 * ascends out of both chunks and closes the file. TDSWaveStreamFormat pairs a wave format with its
 * fact and admits only complete wave formats.
 */
#include "audio/UDSWaveStream.h"

#include "audio/UDSObject.h"

const uint32_t TDSMMIOWaveStream::ckidRIFF = TDSMMIO::StringToFourCC("RIFF");
const uint32_t TDSMMIOWaveStream::fccWAVE = TDSMMIO::StringToFourCC("WAVE");
const uint32_t TDSMMIOWaveStream::ckidFmt = TDSMMIO::StringToFourCC("fmt ");
const uint32_t TDSMMIOWaveStream::ckidFact = TDSMMIO::StringToFourCC("fact");
const uint32_t TDSMMIOWaveStream::ckidData = TDSMMIO::StringToFourCC("data");

// ---- TDSWaveStreamFormat ----

TDSWaveStreamFormat::TDSWaveStreamFormat()
    : FWaveFormat(std::make_unique<TDSWaveFormat>()), FFact(std::make_unique<TDSWaveFact>()) {}

std::unique_ptr<TDSPersistent> TDSWaveStreamFormat::CreateEmpty() const {
    return std::make_unique<TDSWaveStreamFormat>();
}

// A stream format copies both members. A bare wave format must be complete and replaces the fact
// with an empty one. Any other source goes to the base class.
void TDSWaveStreamFormat::Assign(const TDSPersistent* source) {
    if (auto* streamFormat = dynamic_cast<const TDSWaveStreamFormat*>(source)) {
        if (streamFormat == this)
            return;
        FWaveFormat->Assign(streamFormat->FWaveFormat.get());
        FFact->Assign(streamFormat->FFact.get());
        return;
    }
    if (auto* waveFormat = dynamic_cast<const TDSWaveFormat*>(source)) {
        SetWaveFormat(waveFormat);
        FFact->Assign(nullptr);
        return;
    }
    TDSFormat::Assign(source);
}

// Only a wave format destination is handled here; it receives the wave format member without the
// fact.
void TDSWaveStreamFormat::AssignTo(TDSPersistent* destination) const {
    if (auto* waveFormat = dynamic_cast<TDSWaveFormat*>(destination)) {
        waveFormat->Assign(FWaveFormat.get());
        return;
    }
    TDSFormat::AssignTo(destination);
}

// Null or incomplete formats raise through RaiseDSError.
void TDSWaveStreamFormat::SetWaveFormat(const TDSWaveFormat* format) {
    if (format == nullptr)
        RaiseDSError();
    // Completing a PCM descriptor fills fields in place, so check a copy
    // rather than the caller's object.
    TDSWaveFormat copy;
    copy.Assign(format);
    copy.AssertComplete();
    FWaveFormat->Assign(&copy);
}

void TDSWaveStreamFormat::SetFact(const TDSWaveFact* fact) { FFact->Assign(fact); }

std::unique_ptr<TDSWaveStreamFormat> TDSWaveStreamFormat::CreateFromFormat(const TDSWaveFormat* format) {
    auto result = std::make_unique<TDSWaveStreamFormat>();
    result->SetWaveFormat(format);
    return result;
}

// A null fact leaves the result without a count.
std::unique_ptr<TDSWaveStreamFormat> TDSWaveStreamFormat::CreateFromFormatAndFact(const TDSWaveFormat* format,
                                                                                  const TDSWaveFact* fact) {
    auto result = CreateFromFormat(format);
    result->SetFact(fact);
    return result;
}

// ---- TDSMMIOWaveStream ----

TDSMMIOWaveStream::TDSMMIOWaveStream(std::unique_ptr<TDSMMIOStream> stream, const TDSPersistent& format,
                                     std::unique_ptr<TDSRiffChunk> data, std::unique_ptr<TDSRiffChunk> riff)
    : FStream(std::move(stream)), FRiff(std::move(riff)), FData(std::move(data)),
      FFormat(std::make_unique<TDSWaveStreamFormat>()) {
    FFormat->Assign(&format);
    // A chunk being written starts empty and grows with every write.
    const TDSArea window = (FData->dwFlags & dsmChunkCreated) ? MakeArea(FData->dwDataOffset, 0) : FData->DataArea();
    FWindow = std::make_unique<TDSChildStream>(*FStream, window);
}

TDSMMIOWaveStream::~TDSMMIOWaveStream() {
    try {
        Finish();
    } catch (const EDSError&) {
        // Destruction cannot report anything; Finish tells a caller who asks.
    }
}

// Releases the window and format first, then ascends out of "data" before the enclosing RIFF
// chunk. Each Ascend runs even after an earlier failure because it is evaluated before the && with
// the previous result. A failed close also counts as unsettled, and FStream being reset marks the
// stream finished.
bool TDSMMIOWaveStream::Finish() {
    // A second call reports what the first one did.
    if (!FStream)
        return FSettled;
    FWindow.reset();
    FFormat.reset();
    TDSMMIO& mmio = FStream->MMIO();
    bool settled = mmio.Ascend(std::move(FData));
    settled = mmio.Ascend(std::move(FRiff)) && settled;
    try {
        FStream->CloseOwned();
    } catch (const EDSError&) {
        settled = false;
    }
    FStream.reset();
    FSettled = settled;
    return settled;
}

// After Finish the window is gone, so positions and counts report -1 and seeks fail.
int32_t TDSMMIOWaveStream::GetPosition() { return FWindow ? FWindow->GetPosition() : -1; }

int32_t TDSMMIOWaveStream::Read(const TDSArea& area) { return FWindow ? FWindow->Read(area) : -1; }

int32_t TDSMMIOWaveStream::Write(const TDSArea& area) { return FWindow ? FWindow->Write(area) : -1; }

bool TDSMMIOWaveStream::Seek(const TDSSeek& seek) { return FWindow ? FWindow->Seek(seek) : false; }

// Both overloads give nothing when opening fails; ReadHeader decides the rest.
std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::OpenForReading(const std::string& fileName) {
    std::unique_ptr<TDSMMIOStream> stream = TDSMMIOStream::OpenFile(fileName, {dsmRead});
    if (!stream)
        return nullptr;
    return ReadHeader(std::move(stream));
}

std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::OpenForReading(TDSTStream& source) {
    std::unique_ptr<TDSMMIOStream> stream = TDSMMIOStream::OpenOnStream(source, {dsmRead});
    if (!stream)
        return nullptr;
    return ReadHeader(std::move(stream));
}

std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::OpenForWriting(const std::string& fileName,
                                                                     const TDSFormat& format) {
    std::unique_ptr<TDSMMIOStream> stream = TDSMMIOStream::OpenFile(fileName, {dsmWrite});
    if (!stream)
        return nullptr;
    return WriteHeader(std::move(stream), format);
}

std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::OpenForWriting(TDSTStream& destination, const TDSFormat& format) {
    std::unique_ptr<TDSMMIOStream> stream = TDSMMIOStream::OpenOnStream(destination, {dsmWrite});
    if (!stream)
        return nullptr;
    return WriteHeader(std::move(stream), format);
}

namespace {

// Sample frames in a PCM "data" chunk, for a file without "fact".
uint32_t PCMSampleCount(TDSWaveFormat& format, uint32_t dataSize) {
    // Bytes per frame come from the basic fields. Example: 2 channels of 16 bits make 4-byte
    // frames, so a data chunk of 1000 bytes holds 250 frames. Fewer than 8 bits or 0 channels give
    // a zero frame size, which raises.
    const int64_t frameSize = int64_t(format.GetChannels()) * (format.GetBitsPerSample() / 8);
    if (frameSize == 0)
        RaiseDSError();
    return uint32_t(int64_t(dataSize) / frameSize);
}

} // namespace

std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::ReadHeader(std::unique_ptr<TDSMMIOStream> stream) {
    TDSMMIO& mmio = stream->MMIO();
    TStream& adapter = stream->AsTStream();

    std::unique_ptr<TDSRiffChunk> riff = mmio.DescendRiff(fccWAVE);
    if (!riff)
        return nullptr;

    std::unique_ptr<TDSWaveFormat> format;
    if (std::unique_ptr<TDSRiffChunk> fmt = mmio.FindChunk(*riff, ckidFmt)) {
        format = TDSWaveFormat::ReadFrom(adapter, fmt->cksize);
        // Ascending out of "fmt " returns to RIFF level for the next search; a failed ascent
        // raises.
        if (!mmio.Ascend(std::move(fmt)))
            RaiseDSError();
    }
    // A missing or unusable "fmt " chunk closes the RIFF chunk and gives nothing.
    if (!format) {
        mmio.Ascend(std::move(riff));
        return nullptr;
    }

    std::unique_ptr<TDSWaveFact> fact;
    if (std::unique_ptr<TDSRiffChunk> factChunk = mmio.FindChunk(*riff, ckidFact)) {
        fact = TDSWaveFact::ReadFrom(factChunk->cksize, adapter);
        if (!mmio.Ascend(std::move(factChunk)))
            RaiseDSError();
    }

    std::unique_ptr<TDSRiffChunk> data = mmio.FindChunk(*riff, ckidData);
    if (!data) {
        mmio.Ascend(std::move(riff));
        return nullptr;
    }

    // A PCM file without "fact" gets a count computed from the data size; other tags stay without
    // one.
    if (!fact && format->GetFormatTag() == WaveFormatRecord::TagPCM)
        fact = std::make_unique<TDSWaveFact>(PCMSampleCount(*format, data->cksize));

    std::unique_ptr<TDSWaveStreamFormat> streamFormat =
        TDSWaveStreamFormat::CreateFromFormatAndFact(format.get(), fact.get());
    // The constructor is private, so make_unique cannot reach it; the new stream takes the file
    // and both open chunk records.
    return std::unique_ptr<TDSMMIOWaveStream>(
        new TDSMMIOWaveStream(std::move(stream), *streamFormat, std::move(data), std::move(riff)));
}

std::unique_ptr<TDSMMIOWaveStream> TDSMMIOWaveStream::WriteHeader(std::unique_ptr<TDSMMIOStream> stream,
                                                                  const TDSFormat& format) {
    // Assigning first checks the caller's format, so an incomplete wave format raises before
    // anything is created.
    TDSWaveStreamFormat header;
    header.Assign(&format);

    TDSMMIO& mmio = stream->MMIO();
    TStream& adapter = stream->AsTStream();
    std::unique_ptr<TDSRiffChunk> riff = mmio.CreateRiff(fccWAVE);

    // Each step runs only after the previous ones succeeded, and each Ascend still runs when the
    // write inside it failed.
    bool written = false;
    if (std::unique_ptr<TDSRiffChunk> fmt = mmio.CreateChunk(*riff, ckidFmt)) {
        written = header.WaveFormat().WriteTo(adapter);
        written = mmio.Ascend(std::move(fmt)) && written;
    }
    if (written && header.Fact().IsSet()) {
        written = false;
        if (std::unique_ptr<TDSRiffChunk> factChunk = mmio.CreateChunk(*riff, ckidFact)) {
            written = header.Fact().WriteTo(adapter);
            written = mmio.Ascend(std::move(factChunk)) && written;
        }
    }
    std::unique_ptr<TDSRiffChunk> data;
    if (written)
        data = mmio.CreateChunk(*riff, ckidData);
    if (!data) {
        mmio.Ascend(std::move(riff));
        return nullptr;
    }
    // The data chunk stays open; its size and the RIFF size are settled only by Finish.
    return std::unique_ptr<TDSMMIOWaveStream>(
        new TDSMMIOWaveStream(std::move(stream), format, std::move(data), std::move(riff)));
}
