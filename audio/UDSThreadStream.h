#pragma once
// Thread stages: a background thread copies between an inner stream and a
// bounded byte FIFO while the caller reads from or writes into the FIFO. A
// reading stage reads ahead (the thread fills the FIFO from the inner
// stream), a writing stage writes behind (the thread empties the FIFO into
// the inner stream), so that a slow inner stream does not hold up the caller.

#include "audio/UDSArea.h"
#include "audio/UDSCriticalSection.h"
#include "audio/UDSEvent.h"
#include "audio/UDSMemory.h"
#include "audio/UDSStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// A bounded byte FIFO over a ring of memory for one producer and one
// consumer. The rings change only under the lock; bytes are copied into the
// free space and out of the stored data outside it, since only the producer
// touches the one and only the consumer the other.
class TDSFIFO {
public:
    static constexpr uint32_t MinimumSize = 1024;

    // Memory of max(size, MinimumSize) bytes; raises when it cannot be had.
    explicit TDSFIFO(uint32_t size);
    ~TDSFIFO();
    TDSFIFO(const TDSFIFO&) = delete;
    TDSFIFO& operator=(const TDSFIFO&) = delete;

    const char* ClassName() const { return "TDSFIFO"; }
    uint32_t Size() const { return FMemory.Size(); }

    // Copies of the rings, taken under the lock.
    TDSRingArea GetFree();
    TDSRingArea GetFilled();

    // true when space (data) came, false when the FIFO was closed. Closed
    // wins over space, remaining data wins over Closed.
    bool WaitForSpace();
    bool WaitForData();
    // true at once when the ring is not empty, otherwise the wait above.
    bool CanWrite();
    bool CanRead();

    // Producer: n bytes were stored in the free space; 0 closes the FIFO.
    void Produced(uint32_t n);
    // Consumer: n bytes were taken from the stored data; 0 raises.
    void Consumed(uint32_t n);

    // Bytes stored, as many as fit, waiting while the FIFO is full; 0 when
    // the FIFO is closed. An empty area closes the FIFO.
    uint32_t Write(const TDSArea& area);
    // Bytes taken, waiting while the FIFO is empty; 0 once it is closed and
    // empty. An empty area raises.
    uint32_t Read(const TDSArea& area);
    // Reads at most max bytes from stream into the free space; a count of 0
    // (the stream's end or error) closes the FIFO.
    uint32_t WriteFromStream(TDSStream& stream, uint32_t max);
    // Writes at most max bytes of the stored data into stream.
    uint32_t ReadToStream(TDSStream& stream, uint32_t max);

    // Additions for producers that must never wait (a capture callback):
    // the bytes that fit now, and a Write that stores only those.
    uint32_t FreeSpace() { return GetFree().Data.Size; }
    // Bytes stored without waiting: fewer than asked (or 0) when the FIFO is
    // full, 0 when it is closed. An empty area stores nothing and does not
    // close the FIFO.
    uint32_t TryWrite(const TDSArea& area);

    void Close() { FClosed->Signal(); }
    bool IsClosed() { return FClosed->IsSignalled(); }

private:
    uint32_t CopyIntoFree(const TDSArea& area);

    TDSMemChunk FMemory;
    TDSCriticalSection FLock;
    TDSRingArea FFree;
    TDSRingArea FFilled;
    std::unique_ptr<TDSEvent> FClosed;
    std::unique_ptr<TDSEvent> FDataAvailable;
    std::unique_ptr<TDSEvent> FSpaceAvailable;
};

enum class TDSCopyDirection : uint8_t {
    ReadAhead = 0,   // inner stream to FIFO
    WriteBehind = 1, // FIFO to inner stream
};

// The thread that copies between an inner stream and a FIFO (neither owned).
// It runs from construction until its side of the copy gets 0; when it ends,
// for whatever reason, it closes the FIFO, so that the other side never
// waits for it in vain.
class TDSStreamCopyThread {
public:
    TDSStreamCopyThread(TDSCopyDirection direction, TDSStream& inner, TDSFIFO& fifo);
    // Closes the FIFO and waits until the thread has ended: a write-behind
    // thread first writes out what the FIFO still holds.
    ~TDSStreamCopyThread();
    TDSStreamCopyThread(const TDSStreamCopyThread&) = delete;
    TDSStreamCopyThread& operator=(const TDSStreamCopyThread&) = delete;

    TDSCopyDirection Direction() const { return FDirection; }
    // The inner stream failed (read-ahead: it reported an error; write-behind:
    // it did not take the data). Settled once the FIFO is closed.
    bool Failed() const { return FFailed.load(std::memory_order_acquire); }
    // Closes the FIFO and waits for the thread; safe to call more than once.
    void CloseAndWait();

private:
    void Run();
    void ReadAhead();
    void WriteBehind();

    const TDSCopyDirection FDirection;
    TDSStream& FInner;
    TDSFIFO& FFIFO;
    std::atomic<bool> FFailed{false};
    std::thread FThread; // last: starts once everything above is set
};

// A stream with a thread stage in front of (writing) or behind (reading) an
// inner stream that it does not own.
class TDSThreadStream : public TDSStream {
public:
    static std::unique_ptr<TDSThreadStream> CreateReading(TDSStream& inner, uint32_t fifoSize);
    static std::unique_ptr<TDSThreadStream> CreateWriting(TDSStream& inner, uint32_t fifoSize);
    // Stops the thread (a writing stage first delivers all it holds), then
    // frees the FIFO. The inner stream stays.
    ~TDSThreadStream() override;
    const char* ClassName() const override { return "TDSThreadStream"; }

    TDSFormat* GetFormat() override { return FInner.GetFormat(); }
    // Reading stage only (-1 on a writing one): fills the area from the
    // FIFO, waiting for the thread as needed: fewer bytes only at the end, 0
    // after it, -1 once everything the inner stream delivered before an
    // error of it has been read.
    int32_t Read(const TDSArea& area) override;
    // Writing stage only (-1 on a reading one): stores the whole area in
    // the FIFO, waiting for space as needed; fewer bytes when the FIFO was
    // closed (the stage finished or the inner stream failed).
    int32_t Write(const TDSArea& area) override;
    // Writing stage: delivers everything still in the FIFO to the inner
    // stream and stops the thread; false when the inner stream failed on
    // the way. Takes no data afterwards.
    bool Finish() override;

    // For producers that must never wait (a capture callback): stores what
    // fits in the FIFO now and returns that count (0 when it is full), or -1
    // once the stage takes no more data (finished, or the inner stream
    // failed: see Failed).
    int32_t TryWrite(const TDSArea& area);
    // Bytes that TryWrite would take now.
    uint32_t FreeSpace() { return FFIFO->FreeSpace(); }
    bool Failed() const { return FThread->Failed(); }
    uint32_t FIFOSize() const { return FFIFO->Size(); }

private:
    TDSThreadStream(TDSStream& inner, uint32_t fifoSize, TDSCopyDirection direction);
    bool IsReading() const;
    // Repeats the FIFO transfer over the rest of the area until it is done
    // or the transfer gives 0; the bytes moved.
    uint32_t TransferWhole(const TDSArea& area, uint32_t (TDSFIFO::*transfer)(const TDSArea&));

    TDSStream& FInner;
    std::unique_ptr<TDSFIFO> FFIFO;
    std::unique_ptr<TDSStreamCopyThread> FThread;
};
