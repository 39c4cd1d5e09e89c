#pragma once
// WAVE file streams: the format object of a wave stream and the audio stream
// of one WAVE file opened for reading or for writing.

#include "audio/UDSFormat.h"
#include "audio/UDSMMIO.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"

#include <memory>
#include <string>

// The format of a wave stream: a wave format and a fact, both always present.
class TDSWaveStreamFormat : public TDSFormat {
public:
    TDSWaveStreamFormat();

    // From a stream format: both members. From a wave format: it must be
    // complete; the fact is emptied.
    void Assign(const TDSPersistent* source) override;
    // Into a wave format: the wave format member.
    void AssignTo(TDSPersistent* destination) const override;
    std::unique_ptr<TDSPersistent> CreateEmpty() const override;

    TDSWaveFormat& WaveFormat() { return *FWaveFormat; }
    const TDSWaveFormat& WaveFormat() const { return *FWaveFormat; }
    TDSWaveFact& Fact() { return *FFact; }
    const TDSWaveFact& Fact() const { return *FFact; }

    void SetWaveFormat(const TDSWaveFormat* format);
    void SetFact(const TDSWaveFact* fact);

    static std::unique_ptr<TDSWaveStreamFormat> CreateFromFormat(const TDSWaveFormat* format);
    static std::unique_ptr<TDSWaveStreamFormat> CreateFromFormatAndFact(const TDSWaveFormat* format,
                                                                        const TDSWaveFact* fact);

private:
    std::unique_ptr<TDSWaveFormat> FWaveFormat;
    std::unique_ptr<TDSWaveFact> FFact;
};

// One WAVE file. Positions, reads and writes are those of the "data" chunk's
// window; a file being written gets its chunk sizes when it is finished
// (at the latest when the stream is destroyed).
class TDSMMIOWaveStream : public TDSStream {
public:
    ~TDSMMIOWaveStream() override;
    const char* ClassName() const override { return "TDSMMIOWaveStream"; }

    // Nothing when the file cannot be opened or is no readable WAVE file.
    static std::unique_ptr<TDSMMIOWaveStream> OpenForReading(const std::string& fileName);
    static std::unique_ptr<TDSMMIOWaveStream> OpenForReading(TDSTStream& stream);
    // format: a TDSWaveStreamFormat or a complete TDSWaveFormat. Nothing when
    // the file cannot be created or the header cannot be written.
    static std::unique_ptr<TDSMMIOWaveStream> OpenForWriting(const std::string& fileName, const TDSFormat& format);
    static std::unique_ptr<TDSMMIOWaveStream> OpenForWriting(TDSTStream& stream, const TDSFormat& format);

    int32_t GetPosition() override;
    TDSFormat* GetFormat() override { return FFormat.get(); }
    int32_t Read(const TDSArea& area) override;
    int32_t Write(const TDSArea& area) override;
    bool Seek(const TDSSeek& seek) override;

    // Settles the "data" and RIFF sizes (and pad bytes) and closes the file.
    // True when all of that succeeded, so that a writer can tell a complete
    // file from a damaged one. Afterwards the stream reads and writes nothing.
    bool Finish() override;

    // The "data" chunk's record.
    const TDSRiffChunk& DataChunk() const { return *FData; }

    // The four-character codes of the WAVE file.
    static const uint32_t ckidRIFF, fccWAVE, ckidFmt, ckidFact, ckidData;

private:
    TDSMMIOWaveStream(std::unique_ptr<TDSMMIOStream> stream, const TDSPersistent& format,
                      std::unique_ptr<TDSRiffChunk> data, std::unique_ptr<TDSRiffChunk> riff);

    static std::unique_ptr<TDSMMIOWaveStream> ReadHeader(std::unique_ptr<TDSMMIOStream> stream);
    static std::unique_ptr<TDSMMIOWaveStream> WriteHeader(std::unique_ptr<TDSMMIOStream> stream,
                                                          const TDSFormat& format);

    std::unique_ptr<TDSMMIOStream> FStream;
    std::unique_ptr<TDSRiffChunk> FRiff;
    std::unique_ptr<TDSRiffChunk> FData;
    std::unique_ptr<TDSWaveStreamFormat> FFormat;
    std::unique_ptr<TDSChildStream> FWindow;
    bool FSettled = false; // what Finish reported
};
