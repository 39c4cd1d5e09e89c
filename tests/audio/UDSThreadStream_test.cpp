// Events, the FIFO and the thread stages: the event semantics the FIFO
// relies on, the ring's wrap, closing, the ends and errors of both kinds of
// stage, and two threads pushing random sizes through a small FIFO. The
// test command also runs this file under ThreadSanitizer.

#include "audio/UDSEvent.h"
#include "audio/UDSObject.h"
#include "audio/UDSThreadStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

// Fills n bytes from a Mersenne twister seeded with `seed`, so the same n and seed always give the
// same bytes; tests rebuild their expected data this way instead of keeping a copy.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(n);
    std::mt19937 random(seed);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Wraps part of a vector as a memory area; `size` is clamped to the bytes left after `from`, so
// the default SIZE_MAX means up to the end, e.g. AreaOf(v, 1000, 500) on 1500 bytes covers bytes
// 1000 to 1499. `from` must not exceed the vector's size.
TDSArea AreaOf(std::vector<uint8_t>& bytes, size_t from = 0, size_t size = SIZE_MAX) {
    return MakeMemoryArea(bytes.data() + from, uint32_t(std::min(size, bytes.size() - from)));
}

// A source of given bytes in pieces of at most `piece` bytes (sizes drawn at
// random up to it when `randomPieces`), then the end or an error.
class Source : public TDSStream {
public:
    Source(std::vector<uint8_t> bytes, uint32_t piece, bool failAtEnd = false, bool randomPieces = false)
        : FBytes(std::move(bytes)), FPiece(piece), FFailAtEnd(failAtEnd), FRandomPieces(randomPieces) {}
    // Each call hands out the smallest of the caller's area, the piece limit (or a random
    // 1..piece) and what remains, so 10 bytes with piece 4 come out as 4, 4, 2; after that every
    // call returns 0, or -1 with failAtEnd.
    int32_t Read(const TDSArea& area) override {
        if (FOffset == FBytes.size())
            return FFailAtEnd ? -1 : 0;
        const uint32_t most = FRandomPieces ? 1 + FRandom() % FPiece : FPiece;
        const uint32_t n = std::min<uint32_t>({area.Size, most, uint32_t(FBytes.size() - FOffset)});
        std::copy_n(FBytes.begin() + long(FOffset), n, AreaBytes(area));
        FOffset += n;
        return int32_t(n);
    }

private:
    std::vector<uint8_t> FBytes;
    size_t FOffset = 0;
    uint32_t FPiece;
    bool FFailAtEnd;
    bool FRandomPieces;
    // Fixed seed, so random piece sizes repeat from run to run.
    std::mt19937 FRandom{7};
};

// A destination that keeps what it is given; it fails (-1) once it holds
// `capacity` bytes, and its first write can be held until the test opens
// the gate.
class Sink : public TDSStream {
public:
    explicit Sink(size_t capacity = SIZE_MAX) : FCapacity(capacity) {}
    // The first call blocks on the gate if one was set and then drops it, so only that one write
    // waits. A write is cut to the room left and returns -1 once Bytes is full, e.g. with capacity
    // 100 a write of 1024 stores 100 and the next returns -1.
    int32_t Write(const TDSArea& area) override {
        if (FGate.valid()) {
            FGate.wait();
            FGate = {};
        }
        if (Bytes.size() >= FCapacity)
            return -1;
        const uint32_t n = uint32_t(std::min<size_t>(area.Size, FCapacity - Bytes.size()));
        Bytes.insert(Bytes.end(), AreaBytes(area), AreaBytes(area) + n);
        return int32_t(n);
    }
    // Call this before the stage that writes here is created, so the stage's thread already sees
    // the gate on its first Write.
    void HoldFirstWrite(std::shared_future<void> gate) { FGate = std::move(gate); }
    // Everything accepted so far, in order; the tests look at it after Finish or after the stage
    // is destroyed.
    std::vector<uint8_t> Bytes;

private:
    size_t FCapacity;
    std::shared_future<void> FGate;
};

// Reads blocks of `block` bytes until a call returns 0 or less; that last return goes to *last,
// which lets a test tell the end (0) from an error (-1).
std::vector<uint8_t> ReadAll(TDSStream& stream, uint32_t block, int32_t* last = nullptr) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(block);
    int32_t n;
    while ((n = stream.Read(AreaOf(buffer))) > 0)
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    if (last)
        *last = n;
    return all;
}

// Events owned by the first vector, listed for a wait in the second.
struct EventSet {
    // Every event is default-constructed, the kind a wait clears as the first test shows; List
    // holds raw pointers in the same order for WaitForAny while Owned keeps the events alive with
    // the set.
    explicit EventSet(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Owned.push_back(std::make_unique<TDSEvent>());
            List.push_back(Owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TDSEvent>> Owned;
    std::vector<TDSEvent*> List;
};

} // namespace

// ---- events ----

TEST(Event, AnAutoResetSignalIsTakenByOneWaitAManualResetOneStays) {
    TDSEvent automatic;
    auto manual = TDSEvent::CreateManualReset();
    TDSEvent* const events[] = {&automatic, manual.get()};
    automatic.Signal();
    manual->Signal();
    // Both are signalled and the wait returns the lower index, clearing it; later waits can only
    // find the manual-reset event, which stays signalled through two waits until ResetSignal.
    EXPECT_EQ(&HDSEvent::WaitForAny(events), &automatic);
    EXPECT_FALSE(automatic.IsSignalled());
    EXPECT_EQ(&HDSEvent::WaitForAny(events), manual.get());
    EXPECT_EQ(&HDSEvent::WaitForAny(events), manual.get());
    EXPECT_TRUE(manual->IsSignalled());
    manual->ResetSignal();
    EXPECT_FALSE(manual->IsSignalled());
}

TEST(Event, OfSeveralSignalledEventsTheLowestIndexWins) {
    EventSet set(5);
    auto& events = set.List;
    events[4]->Signal();
    events[2]->Signal();
    // Events 4 and 2 are set; the first wait returns index 2 and clears it, so the second returns
    // index 4.
    EXPECT_EQ(&HDSEvent::WaitForAny(events), events[2]);
    EXPECT_EQ(&HDSEvent::WaitForAny(events), events[4]);
}

TEST(Event, AWaitSleepsUntilAnotherThreadSignals) {
    TDSEvent first, second;
    TDSEvent* const events[] = {&first, &second};
    // Odd rounds signal `first`, even rounds `second`, from a fresh thread each time, so the wait
    // usually starts before the signal and has to sleep; 200 rounds vary that timing.
    for (int round = 0; round < 200; ++round) {
        std::thread signaller([&] { (round % 2 ? first : second).Signal(); });
        TDSEvent& woken = HDSEvent::WaitForAny(events);
        EXPECT_EQ(&woken, round % 2 ? &first : &second);
        signaller.join();
    }
}

// A lower event signalled before a higher one wins even when both come
// while the wait is looking: the FIFO's remaining data before its close.
// The signals start together with the wait, and the events between the two
// make the look long.
TEST(Event, AnEventSignalledFirstIsNeverPassedOverForALaterHigherOne) {
    for (int round = 0; round < 1000; ++round) {
        EventSet set(HDSEvent::MaxWaitEvents);
        auto closed = TDSEvent::CreateManualReset();
        TDSEvent& data = *set.List.front();
        // The last slot of a full list is swapped for a manual-reset close event, putting data at
        // index 0 and close at the highest index a wait allows; the replaced event stays owned but
        // unlisted.
        set.List.back() = closed.get();
        // The producer spins on this flag, so its two signals begin about when the main thread
        // enters the wait rather than long before it.
        std::atomic<bool> go{false};
        std::thread producer([&] {
            while (!go.load())
                std::this_thread::yield();
            data.Signal();
            closed->Signal();
        });
        go.store(true);
        TDSEvent& woken = HDSEvent::WaitForAny(set.List);
        producer.join();
        // Data is always signalled before closed, so a round that returns closed fails and reports
        // its number.
        ASSERT_EQ(&woken, &data) << "round " << round;
    }
}

TEST(Event, AWaitTakesAtMostSixtyFourEvents) {
    // One event more than the limit, so the same list serves both trimmed to 64 and whole.
    EventSet set(65);
    auto& events = set.List;
    events[63]->Signal();
    // Index 63, the last one a 64-event wait covers, is found.
    EXPECT_EQ(&HDSEvent::WaitForAny(std::span(events).first(64)), events[63]);
    EXPECT_THROW(HDSEvent::WaitForAny(events), EDSError);
    try {
        HDSEvent::WaitForAny({});
        ADD_FAILURE() << "an empty wait returned";
    } catch (const EDSError& e) {
        EXPECT_STREQ(e.what(), "TDSEvent: wait for multiple failed");
    }
}

// ---- FIFO ----

TEST(FIFO, ASmallRequestGetsTheMinimumSizeAndEverythingIsFreeAtFirst) {
    // 0 and 100 are raised to 1024, 1024 stays, and 5000 is kept as asked.
    for (uint32_t asked : {0u, 100u, 1024u, 5000u}) {
        TDSFIFO fifo(asked);
        const uint32_t expected = std::max(asked, 1024u);
        EXPECT_EQ(fifo.Size(), expected) << asked;
        EXPECT_EQ(fifo.GetFree().Data.Size, expected);
        EXPECT_EQ(fifo.GetFilled().Data.Size, 0u);
        EXPECT_EQ(fifo.GetFilled().Data.Start, fifo.GetFree().Data.Start);
    }
}

TEST(FIFO, AWriteAcrossTheWrapFillsBothPiecesAndReadsBackInOrder) {
    TDSFIFO fifo(1024);
    auto first = Pattern(1000, 1);
    std::vector<uint8_t> out(1024);
    // Writing and reading 1000 bytes leaves both ends at offset 1000 of the 1024-byte buffer.
    ASSERT_EQ(fifo.Write(AreaOf(first)), 1000u);
    ASSERT_EQ(fifo.Read(AreaOf(out, 0, 1000)), 1000u);
    const uintptr_t memory = fifo.GetFree().Buffer.Start;
    EXPECT_EQ(fifo.GetFree().Data.Start, memory + 1000);

    auto second = Pattern(1024, 2);
    // 1024 bytes from offset 1000: 24 reach the buffer's end and the other 1000 wrap to its start,
    // so the filled area splits in two and no space is free.
    ASSERT_EQ(fifo.Write(AreaOf(second)), 1024u);
    TDSArea a, b;
    ASSERT_EQ(fifo.GetFilled().Split(a, b), 2);
    EXPECT_EQ(a.Size, 24u);
    EXPECT_EQ(a.Start, memory + 1000);
    EXPECT_EQ(b.Size, 1000u);
    EXPECT_EQ(b.Start, memory);
    EXPECT_EQ(fifo.GetFree().Data.Size, 0u);
    // One read of 1024 joins the two pieces in the order they were written.
    ASSERT_EQ(fifo.Read(AreaOf(out)), 1024u);
    EXPECT_EQ(out, second);
}

TEST(FIFO, ConsumingNothingRaisesWithTheClassName) {
    TDSFIFO fifo(1024);
    auto bytes = Pattern(10);
    fifo.Write(AreaOf(bytes));
    try {
        fifo.Consumed(0);
        ADD_FAILURE() << "Consumed(0) returned";
    } catch (const EDSError& e) {
        EXPECT_STREQ(e.what(), "TDSFIFO.Consumed(0)");
    }
    // Reading into an empty area consumes nothing, so it raises too.
    EXPECT_THROW(fifo.Read(MakeEmptyArea()), EDSError);
    // Neither raising call removed any of the 10 stored bytes.
    EXPECT_EQ(fifo.GetFilled().Data.Size, 10u);
}

TEST(FIFO, AClosedFIFODeliversWhatItHoldsThenNothingAndTakesNoMore) {
    TDSFIFO fifo(1024);
    auto bytes = Pattern(300);
    ASSERT_EQ(fifo.Write(AreaOf(bytes)), 300u);
    // An empty write is the producer's end.
    EXPECT_EQ(fifo.Write(MakeEmptyArea()), 0u);
    EXPECT_TRUE(fifo.IsClosed());
    // Once closed, both kinds of write take 0 bytes.
    EXPECT_EQ(fifo.Write(AreaOf(bytes)), 0u);
    EXPECT_EQ(fifo.TryWrite(AreaOf(bytes)), 0u);
    std::vector<uint8_t> out(1024);
    ASSERT_EQ(fifo.Read(AreaOf(out)), 300u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
    // After the 300 stored bytes every read returns 0 at once instead of waiting.
    EXPECT_EQ(fifo.Read(AreaOf(out)), 0u);
    EXPECT_EQ(fifo.Read(AreaOf(out)), 0u);
}

TEST(FIFO, AWriterWaitingForSpaceIsWokenByCloseAndGetsNothing) {
    TDSFIFO fifo(1024);
    auto bytes = Pattern(1024);
    ASSERT_EQ(fifo.Write(AreaOf(bytes)), 1024u);
    // The FIFO is full, so this Write can store nothing and must wait; the 50 ms check confirms it
    // is still blocked.
    auto blocked = std::async(std::launch::async, [&] { return fifo.Write(AreaOf(bytes)); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    fifo.Close();
    // Close wakes the writer, which returns 0 with nothing stored.
    EXPECT_EQ(blocked.get(), 0u);
}

TEST(FIFO, TryWriteStoresOnlyWhatFitsAndNeverWaits) {
    TDSFIFO fifo(1024);
    auto bytes = Pattern(1500);
    EXPECT_EQ(fifo.FreeSpace(), 1024u);
    // 1000 fit, then 24 of 500 (all that is free), then 0 with no room, then 0 for an empty area.
    EXPECT_EQ(fifo.TryWrite(AreaOf(bytes, 0, 1000)), 1000u);
    EXPECT_EQ(fifo.FreeSpace(), 24u);
    EXPECT_EQ(fifo.TryWrite(AreaOf(bytes, 1000, 500)), 24u);
    EXPECT_EQ(fifo.TryWrite(AreaOf(bytes, 1024, 476)), 0u);
    EXPECT_EQ(fifo.TryWrite(MakeEmptyArea()), 0u);
    EXPECT_FALSE(fifo.IsClosed()) << "an empty TryWrite must not end the data";
    std::vector<uint8_t> out(1024);
    ASSERT_EQ(fifo.Read(AreaOf(out)), 1024u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
}

TEST(FIFO, StreamTransfersStopAtMaxAndAtTheStreamsEnd) {
    TDSFIFO fifo(1024);
    const auto bytes = Pattern(3000);
    Source source(bytes, 700);
    // The source would give 700 per read, but max 500 limits the first transfer to 500.
    EXPECT_EQ(fifo.WriteFromStream(source, 500), 500u);  // max below the piece
    // With a max of 5000 the transfer stops at the 524 bytes still free, 1024 - 500.
    EXPECT_EQ(fifo.WriteFromStream(source, 5000), 524u); // the free space
    Sink sink;
    EXPECT_EQ(fifo.ReadToStream(sink, 100), 100u);
    // 100 and then the remaining 924, so the sink ends with the first 1024 source bytes in order.
    EXPECT_EQ(fifo.ReadToStream(sink, 5000), 924u);
    EXPECT_EQ(sink.Bytes, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1024));

    // A source at its end stores nothing and closes the FIFO.
    Source empty({}, 100);
    EXPECT_EQ(fifo.WriteFromStream(empty, 1024), 0u);
    EXPECT_TRUE(fifo.IsClosed());
}

// Two threads, 1,000 random write sizes against 1,000 random read sizes
// through the smallest FIFO: every byte arrives, in order.
TEST(FIFO, RandomSizesFromTwoThreadsArriveWholeAndInOrder) {
    constexpr int rounds = 1000;
    std::mt19937 random(20261216);
    std::vector<uint32_t> writeSizes(rounds), readSizes(rounds);
    // Sizes from 1 to 3000, most larger than the FIFO, so writes and reads both have to be split
    // across several turns.
    for (auto& s : writeSizes)
        s = 1 + random() % 3000;
    for (auto& s : readSizes)
        s = 1 + random() % 3000;
    size_t total = 0;
    for (uint32_t s : writeSizes)
        total += s;
    auto sent = Pattern(total, 3);

    TDSFIFO fifo(1024);
    std::thread producer([&] {
        size_t at = 0;
        for (uint32_t size : writeSizes) {
            for (size_t done = 0; done < size;)
                done += fifo.Write(AreaOf(sent, at + done, size - done));
            at += size;
        }
        // Closes after the last piece; the reader sees 0 only once everything has been read.
        fifo.Write(MakeEmptyArea());
    });
    std::vector<uint8_t> received;
    std::vector<uint8_t> buffer(3000);
    for (size_t i = 0;; ++i) {
        // The number of reads is not fixed, so read sizes cycle through the 1000 drawn values.
        const uint32_t n = fifo.Read(AreaOf(buffer, 0, readSizes[i % rounds]));
        if (n == 0)
            break;
        received.insert(received.end(), buffer.begin(), buffer.begin() + n);
    }
    producer.join();
    EXPECT_EQ(received.size(), total);
    EXPECT_TRUE(received == sent);
}

// ---- thread stages ----

TEST(ThreadStream, AReadingStageDeliversTheInnerStreamsBytesThenTheEnd) {
    Source inner(Pattern(10), 4);
    auto stage = TDSThreadStream::CreateReading(inner, 100);
    std::vector<uint8_t> out(100);
    // 10 bytes offered 4 at a time; the test expects one Read of 100 to return all 10.
    EXPECT_EQ(stage->Read(AreaOf(out)), 10);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, Pattern(10).begin()));
    EXPECT_EQ(stage->Read(AreaOf(out)), 0);
    EXPECT_EQ(stage->Read(AreaOf(out)), 0);
    EXPECT_FALSE(stage->Failed());
}

TEST(ThreadStream, AReadingStageReportsTheInnerStreamsErrorAfterItsData) {
    Source inner(Pattern(5000), 333, /*failAtEnd*/ true);
    auto stage = TDSThreadStream::CreateReading(inner, 1024);
    int32_t last = 0;
    // 5000 bytes in pieces of 333 through a 1024-byte FIFO, read in blocks of 700: every byte
    // arrives before the -1.
    EXPECT_EQ(ReadAll(*stage, 700, &last), Pattern(5000));
    EXPECT_EQ(last, -1) << "an error of the inner stream passed for the end of the data";
    // `inner` is already at its end and fails on every read, so a new stage over it fails at once
    // and Copy returns false.
    EXPECT_FALSE(HDSStream::Copy(*TDSThreadStream::CreateReading(inner, 1024), *std::make_unique<Sink>()));
}

TEST(ThreadStream, ReadingStagesGiveTheWholeStreamWhateverTheSizes) {
    struct Case {
        size_t bytes;
        uint32_t innerPiece;
        uint32_t fifo;
        uint32_t block;
    };
    // An empty stream, one byte read one at a time, inner pieces larger than the FIFO, blocks
    // larger than the FIFO, and a size that is an exact multiple of the FIFO.
    const Case cases[] = {{0, 100, 1024, 512},
                          {1, 1, 1024, 1},
                          {100000, 4096, 1024, 333},
                          {100000, 97, 8000, 8192},
                          {65536, 1024, 1024, 1024}};
    for (const Case& c : cases) {
        Source inner(Pattern(c.bytes, 4), c.innerPiece, false, /*randomPieces*/ true);
        auto stage = TDSThreadStream::CreateReading(inner, c.fifo);
        EXPECT_EQ(ReadAll(*stage, c.block), Pattern(c.bytes, 4)) << c.bytes << " bytes, block " << c.block;
    }
}

TEST(ThreadStream, DestroyingAWritingStageRightAfterWritingDeliversEverything) {
    // Sizes below, equal to and far above the 1024-byte FIFO.
    for (size_t size : {size_t(1), size_t(1024), size_t(50000)}) {
        Sink inner;
        auto bytes = Pattern(size, 5);
        {
            auto stage = TDSThreadStream::CreateWriting(inner, 1024);
            // Even 50000 bytes come back as one full count, so Write waits for room while the
            // thread drains the FIFO.
            ASSERT_EQ(stage->Write(AreaOf(bytes)), int32_t(size));
        }
        // The stage was destroyed at the end of the block, and by then every byte had reached the
        // sink.
        EXPECT_EQ(inner.Bytes, bytes) << size;
    }
}

TEST(ThreadStream, FinishDeliversEverythingAndTheStageTakesNoMore) {
    Sink inner;
    auto stage = TDSThreadStream::CreateWriting(inner, 1024);
    auto bytes = Pattern(10000, 6);
    std::mt19937 random(8);
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(1 + random() % 2000, bytes.size() - at);
        ASSERT_EQ(stage->Write(AreaOf(bytes, at, n)), int32_t(n));
        at += n;
    }
    // Finish returns true once all bytes are in the sink.
    EXPECT_TRUE(stage->Finish());
    EXPECT_EQ(inner.Bytes, bytes);
    // After Finish, Write takes 0 bytes while TryWrite reports -1.
    EXPECT_EQ(stage->Write(AreaOf(bytes, 0, 10)), 0);
    EXPECT_EQ(stage->TryWrite(AreaOf(bytes, 0, 10)), -1);
}

// The inner stream fails while the caller waits for space: the thread closes
// the FIFO as it ends, so the caller is woken with a short count instead of
// waiting forever, and the stage says why.
TEST(ThreadStream, AWritingStageWhoseInnerStreamFailsWakesTheWaitingWriter) {
    // With the sink held, the thread cannot empty the 1024-byte FIFO, so the 8192-byte write must
    // wait for space.
    Sink inner(/*capacity*/ 100);
    std::promise<void> gate;
    inner.HoldFirstWrite(gate.get_future().share());
    auto stage = TDSThreadStream::CreateWriting(inner, 1024);
    auto bytes = Pattern(8192, 9);
    auto writer = std::async(std::launch::async, [&] { return stage->Write(AreaOf(bytes)); });
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "the FIFO never filled";
    // Releasing the gate lets the sink store 100 bytes and then return -1.
    gate.set_value();
    const int32_t written = writer.get();
    // The count depends on how much the FIFO took before the thread ended, but it is always short
    // of 8192.
    EXPECT_GE(written, 0);
    EXPECT_LT(written, 8192);
    EXPECT_TRUE(stage->Failed());
    EXPECT_EQ(stage->TryWrite(AreaOf(bytes, 0, 10)), -1);
    EXPECT_EQ(stage->Write(AreaOf(bytes, 0, 10)), 0);
    EXPECT_FALSE(stage->Finish());
    EXPECT_EQ(inner.Bytes.size(), 100u);
}

TEST(ThreadStream, TryWriteTakesWhatFitsWhileTheInnerStreamIsHeld) {
    Sink inner;
    std::promise<void> gate;
    inner.HoldFirstWrite(gate.get_future().share());
    auto stage = TDSThreadStream::CreateWriting(inner, 1024);
    auto bytes = Pattern(3000, 10);
    size_t taken = 0;
    for (int i = 0; i < 5; ++i) {
        // Expected counts per try: 600, then 424 (the room left), then 0 three times.
        const int32_t n = stage->TryWrite(AreaOf(bytes, taken, 600));
        ASSERT_GE(n, 0);
        taken += size_t(n);
    }
    // The thread's first write is held, so nothing has left the FIFO: it
    // took exactly its size and refused the rest without waiting.
    EXPECT_EQ(taken, 1024u);
    EXPECT_EQ(stage->FreeSpace(), 0u);
    gate.set_value();
    // Once released the thread drains the FIFO, and Finish waits for that.
    EXPECT_TRUE(stage->Finish());
    EXPECT_EQ(inner.Bytes, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1024));
}

TEST(ThreadStream, EachStageRefusesTheOtherDirection) {
    Source source(Pattern(10), 10);
    Sink sink;
    auto reading = TDSThreadStream::CreateReading(source, 1024);
    auto writing = TDSThreadStream::CreateWriting(sink, 1024);
    auto bytes = Pattern(10);
    // A reading stage refuses Write and TryWrite, and a writing stage refuses Read, each with -1.
    EXPECT_EQ(reading->Write(AreaOf(bytes)), -1);
    EXPECT_EQ(reading->TryWrite(AreaOf(bytes)), -1);
    EXPECT_EQ(writing->Read(AreaOf(bytes)), -1);
}
