/*
 * Builds stream chains around a WAVE file or a byte stream, with optional codec conversion stages
 * toward a target format and an optional thread stage whose buffer is sized in milliseconds of
 * audio. A builder collects streams in order, tracks the wave format of the newest one, and hands
 * out either a single stream or a combined one. Reading chains grow from the source outwards.
 * Writing chains open the file in the chain's last format and add stages back toward the caller's
 * format.
 */
#include "audio/UDSWaveStreamFactory.h"

#include "audio/UDSACMFormat.h"
#include "audio/UDSACMStream.h"
#include "audio/UDSThreadStream.h"
#include "audio/UDSWaveStream.h"

// ---- TDSWaveStreamFactory ----

TDSWaveStreamFactory::TDSWaveStreamFactory() : FTarget(std::make_unique<TDSWaveFormat>()) { Reset(); }

void TDSWaveStreamFactory::SetTargetFormat(const TDSWaveFormat* format) { FTarget->Assign(format); }

// An empty target means no conversion; the thread buffer defaults to 3000 ms.
void TDSWaveStreamFactory::Reset() {
    FTarget->Assign(nullptr);
    RealTime = false;
    UseThread = false;
    ThreadBufferTime = 3000;
}

std::unique_ptr<TDSStream> TDSWaveStreamFactory::OpenReadStream(const std::string& fileName) {
    TDSReadStreamFactory builder(fileName);
    return BuildReadChain(builder, builder.OpenSource());
}

std::unique_ptr<TDSStream> TDSWaveStreamFactory::OpenReadStream(std::unique_ptr<TDSStream> source) {
    // The name stays empty because the source is given directly, so the builder never opens a
    // file.
    TDSReadStreamFactory builder(std::string{});
    return BuildReadChain(builder, std::move(source));
}

std::unique_ptr<TDSStream> TDSWaveStreamFactory::BuildReadChain(TDSStreamFactory& builder,
                                                                std::unique_ptr<TDSStream> source) {
    if (!source)
        return nullptr;
    builder.Add(std::move(source));
    // Each stage reads from the one added before it and converts to the next format of the chain;
    // any failure destroys what was built and gives nothing.
    if (FTarget->HasAnyField()) {
        auto chain = HDSACMFormat::BuildConversionChain(builder.Current(), *FTarget);
        if (!chain) {
            builder.DestroyAll();
            return nullptr;
        }
        for (int i = 0; i < chain->Count(); ++i) {
            auto stage = TDSACMConversionStream::CreateReading(*builder.Last(), *chain->Item(i), !RealTime);
            if (!stage) {
                builder.DestroyAll();
                return nullptr;
            }
            builder.Add(std::move(stage));
        }
    }
    if (UseThread)
        builder.AddThread(ThreadBufferTime);
    return builder.Result();
}

std::unique_ptr<TDSStream> TDSWaveStreamFactory::OpenWriteStream(TDSTStream& stream, const TDSFormat& format) {
    TDSWriteStreamFactory builder(stream);
    TDSWaveStreamFormat given;
    given.Assign(&format);
    TDSWaveFormat& input = given.WaveFormat();

    std::unique_ptr<TDSWaveFormatList> chain;
    const TDSWaveFormat* final = &input;
    // An empty chain needs no conversion, so the file takes the input format unchanged.
    if (FTarget->HasAnyField()) {
        chain = HDSACMFormat::BuildConversionChain(input, *FTarget);
        if (!chain)
            return nullptr;
        if (chain->Count() > 0)
            final = chain->Last();
        else
            chain.reset();
    }

    auto fileFormat = TDSWaveStreamFormat::CreateFromFormatAndFact(final, &given.Fact());
    auto destination = builder.OpenDestination(*fileFormat);
    fileFormat.reset();
    if (!destination)
        return nullptr;
    builder.Add(std::move(destination));

    if (chain) {
        // Stages are built from the file outwards; the outermost accepts the
        // caller's input format.
        for (int i = chain->Count() - 1; i >= 0; --i) {
            // Example with chain items A and B: the file is written as B, the stage for i = 1
            // converts A into it, and the stage for i = 0 converts the caller's format into A.
            const TDSWaveFormat& from = i > 0 ? *chain->Item(i - 1) : input;
            auto stage = TDSACMConversionStream::CreateWriting(from, *builder.Last(), !RealTime);
            if (!stage) {
                builder.DestroyAll();
                return nullptr;
            }
            builder.Add(std::move(stage));
        }
    }
    if (UseThread)
        builder.AddThread(ThreadBufferTime);
    return builder.Result();
}

// ---- TDSStreamFactory ----

TDSStreamFactory::TDSStreamFactory(std::string fileName)
    : FCurrent(std::make_unique<TDSWaveFormat>()), FFileName(std::move(fileName)) {}

TDSStreamFactory::TDSStreamFactory(TDSTStream& stream)
    : FCurrent(std::make_unique<TDSWaveFormat>()), FByteStream(&stream) {}

// Streams not handed out by Result belong to a chain that failed.
TDSStreamFactory::~TDSStreamFactory() { DestroyAll(); }

// Every added stream becomes Last, and its wave format, unwrapped from a stream format, becomes
// Current, which AddThread uses for its buffer size.
void TDSStreamFactory::Add(std::unique_ptr<TDSStream> stream) {
    FLast = stream.get();
    TDSFormat* format = stream->GetFormat();
    if (auto* streamFormat = dynamic_cast<TDSWaveStreamFormat*>(format))
        FCurrent->Assign(&streamFormat->WaveFormat());
    else
        FCurrent->Assign(format);
    FStreams.push_back(std::move(stream));
}

// Streams go from the last added to the first, so each stage is destroyed before the stream it was
// built on.
void TDSStreamFactory::DestroyAll() {
    while (!FStreams.empty())
        FStreams.pop_back();
    FLast = nullptr;
}

// A byte stream that already carries a format is wrapped in a proxy as it stands; otherwise it is
// parsed as a WAVE file, and without a byte stream the file name is opened.
std::unique_ptr<TDSStream> TDSStreamFactory::OpenSource() {
    if (FByteStream && HDSStream::HasFormat(*FByteStream))
        return std::make_unique<TDSProxyStream>(*FByteStream);
    if (FByteStream)
        return TDSMMIOWaveStream::OpenForReading(*FByteStream);
    return TDSMMIOWaveStream::OpenForReading(FFileName);
}

std::unique_ptr<TDSStream> TDSStreamFactory::OpenDestination(const TDSFormat& streamFormat) {
    if (FByteStream && HDSStream::HasFormat(*FByteStream))
        return std::make_unique<TDSProxyStream>(*FByteStream);
    if (FByteStream)
        return TDSMMIOWaveStream::OpenForWriting(*FByteStream, streamFormat);
    return TDSMMIOWaveStream::OpenForWriting(FFileName, streamFormat);
}

// Example: the default 3000 ms at 176400 bytes per second gives a 529200-byte buffer. With no
// streams yet, nothing is added.
void TDSStreamFactory::AddThread(uint32_t milliseconds) {
    if (FStreams.empty())
        return;
    const uint32_t size = FCurrent->BytesForMilliseconds(milliseconds);
    if (auto thread = CreateThreadStream(*FLast, size))
        Add(std::move(thread));
}

// Ownership moves to the result, so the destructor finds nothing left; an empty builder gives
// nullptr.
std::unique_ptr<TDSStream> TDSStreamFactory::Result() {
    std::unique_ptr<TDSStream> result;
    if (FStreams.size() == 1)
        result = std::move(FStreams.front());
    else if (FStreams.size() > 1)
        result = std::make_unique<TDSCombinedStream>(std::move(FStreams));
    FStreams.clear();
    FLast = nullptr;
    return result;
}

std::unique_ptr<TDSStream> TDSReadStreamFactory::CreateThreadStream(TDSStream& stream, uint32_t fifoSize) {
    return TDSThreadStream::CreateReading(stream, fifoSize);
}

std::unique_ptr<TDSStream> TDSWriteStreamFactory::CreateThreadStream(TDSStream& stream, uint32_t fifoSize) {
    return TDSThreadStream::CreateWriting(stream, fifoSize);
}
