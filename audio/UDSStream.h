#pragma once
// The audio stream abstraction and its generic implementations: proxy, child
// window, combined chain, audio stream over a byte stream and byte stream
// over an audio stream.

#include "audio/ByteStream.h"
#include "audio/UDSArea.h"
#include "audio/UDSFormat.h"
#include "audio/UDSObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStreamStream;

class TDSStream : public TDSObject {
public:
    TDSStream();
    ~TDSStream() override;
    const char* ClassName() const override { return "TDSStream"; }

    // -1 when the stream keeps no position.
    virtual int32_t GetPosition();
    // The stream's format or nothing; the stream keeps ownership.
    virtual TDSFormat* GetFormat();
    // Raises: this stream cannot take a format.
    virtual void SetFormat(const TDSFormat* format);
    // Stores at most area.Size bytes at area.Start: the count stored, 0 at
    // the end of the data, -1 on an error.
    virtual int32_t Read(const TDSArea& area);
    // Takes area.Size bytes from area.Start: the count accepted, or -1.
    virtual int32_t Write(const TDSArea& area);
    virtual bool Seek(const TDSSeek& seek);
    // Completes what a writing stream still holds (buffered data, a codec's
    // tail, a file's chunk sizes) and reports whether all of it reached its
    // destination; afterwards the stream takes no more data. Destruction
    // completes an unfinished stream too, but cannot report a failure, so a
    // writer that must know calls Finish. Streams that hold nothing back keep
    // this default.
    virtual bool Finish() { return true; }

    // The byte-stream view of this stream, made at the first call.
    TStream& AsTStream();

    static bool Copy(TDSStream& source, TDSStream& destination);

private:
    std::unique_ptr<TStreamStream> FTStream;
};

// Called with the running total of bytes copied; returns false to abort.
using TDSCopyProgress = bool (*)(void* userData, uint64_t copied);

class HDSStream {
public:
    HDSStream() = delete;

    // Size of the one buffer through which Copy moves the data.
    static constexpr uint32_t CopyBufferSize = 8192;

    static bool CopyWithProgress(TDSStream& source, TDSStream& destination, TDSCopyProgress progress, void* userData);
    static bool Copy(TDSStream& source, TDSStream& destination);
    static bool HasFormat(TDSStream& stream);
};

// Forwards everything but SetFormat to an inner stream it does not own.
class TDSProxyStream : public TDSStream {
public:
    explicit TDSProxyStream(TDSStream& inner) : FInner(inner) {}
    const char* ClassName() const override { return "TDSProxyStream"; }

    int32_t GetPosition() override { return FInner.GetPosition(); }
    TDSFormat* GetFormat() override { return FInner.GetFormat(); }
    int32_t Read(const TDSArea& area) override { return FInner.Read(area); }
    int32_t Write(const TDSArea& area) override { return FInner.Write(area); }
    bool Seek(const TDSSeek& seek) override { return FInner.Seek(seek); }

protected:
    TDSStream& FInner;
};

// A window of a parent stream (not owned). Every transfer seeks the parent
// first, so several children of one parent can be used in turn.
class TDSChildStream : public TDSStream {
public:
    // area.Start is an offset in the parent.
    TDSChildStream(TDSStream& parent, const TDSArea& area);
    const char* ClassName() const override { return "TDSChildStream"; }

    int32_t GetPosition() override;
    int32_t Read(const TDSArea& area) override;
    int32_t Write(const TDSArea& area) override;
    bool Seek(const TDSSeek& seek) override;

    const TDSAreaCursor& Cursor() const { return FCursor; }

private:
    bool SeekParentTo(uint64_t absolute);

    TDSStream& FParent;
    TDSAreaCursor FCursor;
};

// A chain of streams, first to last, that it owns; everything goes to the
// last one. Destroys the chain from the last stream to the first.
class TDSCombinedStream : public TDSStream {
public:
    // Raises when the list is empty.
    explicit TDSCombinedStream(std::vector<std::unique_ptr<TDSStream>> streams);
    ~TDSCombinedStream() override;
    const char* ClassName() const override { return "TDSCombinedStream"; }

    int32_t GetPosition() override { return Last().GetPosition(); }
    TDSFormat* GetFormat() override { return Last().GetFormat(); }
    int32_t Read(const TDSArea& area) override { return Last().Read(area); }
    int32_t Write(const TDSArea& area) override { return Last().Write(area); }
    bool Seek(const TDSSeek& seek) override { return Last().Seek(seek); }
    // Finishes every stream from the last to the first, so that each one's
    // tail reaches the next before that one finishes; false when any failed.
    bool Finish() override;

private:
    TDSStream& Last() { return *FStreams.back(); }

    std::vector<std::unique_ptr<TDSStream>> FStreams;
};

// An audio stream over a byte stream that it does not own (the creator
// destroys the byte stream after this stream). With a format it holds raw
// audio data of that format, without one a WAVE file.
class TDSTStream : public TDSStream {
public:
    explicit TDSTStream(TStream& stream);
    ~TDSTStream() override;
    const char* ClassName() const override { return "TDSTStream"; }

    int32_t GetPosition() override;
    TDSFormat* GetFormat() override { return FFormat.get(); }
    // Keeps a clone of format.
    void SetFormat(const TDSFormat* format) override;
    int32_t Read(const TDSArea& area) override;
    int32_t Write(const TDSArea& area) override;
    bool Seek(const TDSSeek& seek) override;

    TStream& Stream() { return FStream; }

private:
    TStream& FStream;
    std::unique_ptr<TDSFormat> FFormat;
};

// A byte stream over an audio stream that it does not own.
class TStreamStream : public TStream {
public:
    explicit TStreamStream(TDSStream& stream) : FStream(stream) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Raises for an unknown origin; -1 when the audio stream's seek fails,
    // otherwise its position.
    int64_t Seek(int64_t offset, int origin) override;

private:
    TDSStream& FStream;
};
