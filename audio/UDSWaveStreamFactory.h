#pragma once
// The front door of the audio library: ready-to-use stream chains for WAVE
// data. A read chain opens a WAVE file and delivers its audio converted into
// the target format; a write chain takes audio of a given format and stores
// it as a WAVE file, converted into the target format on the way when one
// is set. A chain is the file stream, one conversion stage per format of the
// negotiated conversion chain and, when asked for, a thread stage at the
// outer end; the caller gets one stream that owns the whole chain.

#include "audio/UDSObject.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDSStreamFactory;

class TDSWaveStreamFactory : public TDSObject {
public:
    TDSWaveStreamFactory();
    const char* ClassName() const override { return "TDSWaveStreamFactory"; }

    // A copy of format becomes the target; nothing empties it (no conversion).
    void SetTargetFormat(const TDSWaveFormat* format);
    const TDSWaveFormat& Target() const { return *FTarget; }

    // The file's audio in the target format, or nothing (the file is then
    // closed again).
    std::unique_ptr<TDSStream> OpenReadStream(const std::string& fileName);
    // The audio of a stream that the chain takes over (a read chain built
    // before, for a conversion in two steps) in the target format, or
    // nothing (the stream is then destroyed).
    std::unique_ptr<TDSStream> OpenReadStream(std::unique_ptr<TDSStream> source);
    // A WAVE writer over stream for data of `format` (a TDSWaveStreamFormat
    // or a complete TDSWaveFormat), converting into the target when one is
    // set; nothing when the chain cannot be built.
    std::unique_ptr<TDSStream> OpenWriteStream(TDSTStream& stream, const TDSFormat& format);

    // Empties the target and restores the default options.
    void Reset();

    // false: every codec stream is opened non-real-time.
    bool RealTime = false;
    // A thread stage at the outer end of every chain: a read chain reads
    // ahead, a write chain writes behind (call Finish on it to learn whether
    // everything reached the file).
    bool UseThread = false;
    // Milliseconds of audio that a thread stage buffers.
    uint32_t ThreadBufferTime = 3000;

private:
    std::unique_ptr<TDSStream> BuildReadChain(TDSStreamFactory& builder, std::unique_ptr<TDSStream> source);

    std::unique_ptr<TDSWaveFormat> FTarget;
};

// The builder of one chain, made and destroyed inside one factory call.
class TDSStreamFactory : public TDSObject {
public:
    explicit TDSStreamFactory(std::string fileName);
    explicit TDSStreamFactory(TDSTStream& stream);
    ~TDSStreamFactory() override;
    const char* ClassName() const override { return "TDSStreamFactory"; }

    // Appends the stream (owned by the chain) and takes its wave format.
    void Add(std::unique_ptr<TDSStream> stream);
    void DestroyAll();
    std::unique_ptr<TDSStream> OpenSource();
    std::unique_ptr<TDSStream> OpenDestination(const TDSFormat& streamFormat);
    void AddThread(uint32_t milliseconds);
    // Nothing, the one stream, or a combined stream owning all of them.
    std::unique_ptr<TDSStream> Result();

    TDSStream* Last() const { return FLast; }
    TDSWaveFormat& Current() { return *FCurrent; }

protected:
    virtual std::unique_ptr<TDSStream> CreateThreadStream(TDSStream& stream, uint32_t fifoSize) = 0;

private:
    std::vector<std::unique_ptr<TDSStream>> FStreams;
    TDSStream* FLast = nullptr;
    std::unique_ptr<TDSWaveFormat> FCurrent;
    std::string FFileName;
    TDSTStream* FByteStream = nullptr;
};

class TDSReadStreamFactory : public TDSStreamFactory {
public:
    using TDSStreamFactory::TDSStreamFactory;
    const char* ClassName() const override { return "TDSReadStreamFactory"; }

protected:
    std::unique_ptr<TDSStream> CreateThreadStream(TDSStream& stream, uint32_t fifoSize) override;
};

class TDSWriteStreamFactory : public TDSStreamFactory {
public:
    using TDSStreamFactory::TDSStreamFactory;
    const char* ClassName() const override { return "TDSWriteStreamFactory"; }

protected:
    std::unique_ptr<TDSStream> CreateThreadStream(TDSStream& stream, uint32_t fifoSize) override;
};
