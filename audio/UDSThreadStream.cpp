#include "audio/UDSThreadStream.h"

#include "audio/UDSObject.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Moves at most max bytes between a ring's one or two pieces and something
// else: move(piece address, byte count, bytes moved so far) returns how many
// it moved. The second piece is used only when the first was moved whole.
template <typename Move>
uint32_t MoveThroughRing(const TDSRingArea& ring, uint32_t max, Move move) {
    std::array<TDSArea, 2> pieces;
    ring.Split(pieces[0], pieces[1]);
    uint32_t count = 0;
    for (const TDSArea& piece : pieces) {
        const uint32_t n = std::min(piece.Size, max - count);
        if (n == 0)
            break;
        const uint32_t moved = move(piece.Start, n, count);
        count += moved;
        if (moved < piece.Size)
            break;
    }
    return count;
}

// A stream's result as a count: an error moves nothing, and no stream is
// believed to have moved more than it was given.
uint32_t MovedCount(int32_t result, uint32_t asked) { return result < 0 ? 0 : std::min(uint32_t(result), asked); }

} // namespace

// ---- TDSFIFO ----

TDSFIFO::TDSFIFO(uint32_t size) : FMemory(std::max(size, MinimumSize)) {
    if (FMemory.Size() == 0)
        RaiseDSError();
    FFree = TDSRingArea{FMemory.Area(), FMemory.Area()};
    FFilled = TDSRingArea{FMemory.Area(), MakeArea(FMemory.Area().Start, 0)};
    FClosed = TDSEvent::CreateManualReset();
    FDataAvailable = std::make_unique<TDSEvent>();
    FSpaceAvailable = std::make_unique<TDSEvent>();
}

TDSFIFO::~TDSFIFO() {
    FSpaceAvailable.reset();
    FDataAvailable.reset();
    FClosed.reset();
}

TDSRingArea TDSFIFO::GetFree() {
    TDSCriticalSectionLock lock(FLock);
    return FFree;
}

TDSRingArea TDSFIFO::GetFilled() {
    TDSCriticalSectionLock lock(FLock);
    return FFilled;
}

bool TDSFIFO::WaitForSpace() {
    TDSEvent* const events[] = {FClosed.get(), FSpaceAvailable.get()};
    return &HDSEvent::WaitForAny(events) == FSpaceAvailable.get();
}

bool TDSFIFO::WaitForData() {
    TDSEvent* const events[] = {FDataAvailable.get(), FClosed.get()};
    return &HDSEvent::WaitForAny(events) == FDataAvailable.get();
}

bool TDSFIFO::CanWrite() { return NonEmpty(GetFree().Data) || WaitForSpace(); }

bool TDSFIFO::CanRead() { return NonEmpty(GetFilled().Data) || WaitForData(); }

void TDSFIFO::Produced(uint32_t n) {
    TDSCriticalSectionLock lock(FLock);
    if (n == 0) {
        FClosed->Signal();
        return;
    }
    FFilled.Grow(n);
    FFree.Consume(n);
    FSpaceAvailable->ResetSignal();
    FDataAvailable->Signal();
}

void TDSFIFO::Consumed(uint32_t n) {
    if (n == 0)
        RaiseDSError(std::string(ClassName()) + ".Consumed(0)");
    TDSCriticalSectionLock lock(FLock);
    FFree.Grow(n);
    FFilled.Consume(n);
    FDataAvailable->ResetSignal();
    FSpaceAvailable->Signal();
}

uint32_t TDSFIFO::CopyIntoFree(const TDSArea& area) {
    return MoveThroughRing(GetFree(), area.Size, [&](uintptr_t at, uint32_t n, uint32_t done) {
        HDSMemory::Copy(AreaBytes(area) + done, reinterpret_cast<void*>(at), n);
        return n;
    });
}

// A closed FIFO takes nothing more, even while it has room: the closing side
// (the stage finishing, or a thread that lost its inner stream) would never
// pass it on, so the writer must learn at once rather than when it is full.
uint32_t TDSFIFO::Write(const TDSArea& area) {
    if (IsClosed() || !CanWrite())
        return 0;
    const uint32_t count = CopyIntoFree(area);
    Produced(count);
    return count;
}

uint32_t TDSFIFO::TryWrite(const TDSArea& area) {
    if (IsClosed() || area.Size == 0)
        return 0;
    const uint32_t count = CopyIntoFree(area);
    if (count > 0)
        Produced(count);
    return count;
}

uint32_t TDSFIFO::Read(const TDSArea& area) {
    if (!CanRead())
        return 0;
    const uint32_t count = MoveThroughRing(GetFilled(), area.Size, [&](uintptr_t at, uint32_t n, uint32_t done) {
        HDSMemory::Copy(reinterpret_cast<const void*>(at), AreaBytes(area) + done, n);
        return n;
    });
    Consumed(count);
    return count;
}

uint32_t TDSFIFO::WriteFromStream(TDSStream& stream, uint32_t max) {
    if (IsClosed() || !CanWrite())
        return 0;
    const uint32_t count = MoveThroughRing(GetFree(), max, [&](uintptr_t at, uint32_t n, uint32_t) {
        return MovedCount(stream.Read(MakeArea(at, n)), n);
    });
    Produced(count);
    return count;
}

uint32_t TDSFIFO::ReadToStream(TDSStream& stream, uint32_t max) {
    if (!CanRead())
        return 0;
    const uint32_t count = MoveThroughRing(GetFilled(), max, [&](uintptr_t at, uint32_t n, uint32_t) {
        return MovedCount(stream.Write(MakeArea(at, n)), n);
    });
    Consumed(count);
    return count;
}

// ---- TDSStreamCopyThread ----

namespace {

// Passes everything to the inner stream and marks the failure as soon as it
// reports an error, which the FIFO's counts alone cannot tell from its end:
// before the FIFO closes, so that a reader who sees it closed sees the mark.
class TDSErrorWatchStream : public TDSProxyStream {
public:
    TDSErrorWatchStream(TDSStream& inner, std::atomic<bool>& failed) : TDSProxyStream(inner), FFailed(failed) {}
    int32_t Read(const TDSArea& area) override {
        const int32_t result = FInner.Read(area);
        if (result < 0)
            FFailed.store(true, std::memory_order_release);
        return result;
    }

private:
    std::atomic<bool>& FFailed;
};

} // namespace

TDSStreamCopyThread::TDSStreamCopyThread(TDSCopyDirection direction, TDSStream& inner, TDSFIFO& fifo)
    : FDirection(direction), FInner(inner), FFIFO(fifo), FThread([this] { Run(); }) {}

TDSStreamCopyThread::~TDSStreamCopyThread() { CloseAndWait(); }

void TDSStreamCopyThread::CloseAndWait() {
    FFIFO.Close();
    if (FThread.joinable())
        FThread.join();
}

void TDSStreamCopyThread::Run() {
    // Nothing raised here reaches the stage's user: it ends the thread, and
    // the failure shows as the stage's results.
    try {
        if (FDirection == TDSCopyDirection::ReadAhead)
            ReadAhead();
        else
            WriteBehind();
    } catch (...) {
        FFailed.store(true, std::memory_order_release);
    }
    // Set before the FIFO closes, so that whoever sees it closed sees this.
    FFIFO.Close();
}

void TDSStreamCopyThread::ReadAhead() {
    TDSErrorWatchStream watched(FInner, FFailed);
    while (FFIFO.WriteFromStream(watched, FFIFO.Size()) > 0) {
    }
}

// A write that takes nothing gives a count of 0 while data is stored, which
// Consumed refuses: the raise ends the thread as failed.
void TDSStreamCopyThread::WriteBehind() {
    while (FFIFO.ReadToStream(FInner, FFIFO.Size()) > 0) {
    }
}

// ---- TDSThreadStream ----

TDSThreadStream::TDSThreadStream(TDSStream& inner, uint32_t fifoSize, TDSCopyDirection direction)
    : FInner(inner), FFIFO(std::make_unique<TDSFIFO>(fifoSize)),
      FThread(std::make_unique<TDSStreamCopyThread>(direction, inner, *FFIFO)) {}

std::unique_ptr<TDSThreadStream> TDSThreadStream::CreateReading(TDSStream& inner, uint32_t fifoSize) {
    return std::unique_ptr<TDSThreadStream>(new TDSThreadStream(inner, fifoSize, TDSCopyDirection::ReadAhead));
}

std::unique_ptr<TDSThreadStream> TDSThreadStream::CreateWriting(TDSStream& inner, uint32_t fifoSize) {
    return std::unique_ptr<TDSThreadStream>(new TDSThreadStream(inner, fifoSize, TDSCopyDirection::WriteBehind));
}

TDSThreadStream::~TDSThreadStream() {
    FThread.reset();
    FFIFO.reset();
}

// Each stage has one side for its user; the other belongs to its thread, and
// a second reader or writer there would break the FIFO's one-producer,
// one-consumer rule.
bool TDSThreadStream::IsReading() const { return FThread->Direction() == TDSCopyDirection::ReadAhead; }

uint32_t TDSThreadStream::TransferWhole(const TDSArea& area, uint32_t (TDSFIFO::*transfer)(const TDSArea&)) {
    uint32_t sum = 0;
    while (sum < area.Size) {
        const uint32_t n = (FFIFO.get()->*transfer)(SkipFront(area, sum));
        if (n < 1)
            break;
        sum += n;
    }
    return sum;
}

int32_t TDSThreadStream::Read(const TDSArea& area) {
    if (!IsReading())
        return -1;
    const uint32_t sum = TransferWhole(area, &TDSFIFO::Read);
    // The end that an error of the inner stream forced is not reported as the
    // data's end, or a copy would pass for complete.
    if (sum == 0 && area.Size > 0 && FThread->Failed())
        return -1;
    return int32_t(sum);
}

int32_t TDSThreadStream::Write(const TDSArea& area) {
    if (IsReading())
        return -1;
    return int32_t(TransferWhole(area, &TDSFIFO::Write));
}

int32_t TDSThreadStream::TryWrite(const TDSArea& area) {
    if (IsReading() || FFIFO->IsClosed())
        return -1;
    return int32_t(FFIFO->TryWrite(area));
}

bool TDSThreadStream::Finish() {
    FThread->CloseAndWait();
    if (IsReading())
        return true;
    return !FThread->Failed() && !NonEmpty(FFIFO->GetFilled().Data);
}
