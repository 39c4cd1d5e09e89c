/*
 * Tests the audio stream layer: copying between stub streams with TDSStream::Copy and
 * HDSStream::CopyWithProgress, TDSChildStream windows over a positioned parent, TDSTStream and its
 * TStream adapter, format handling, TDSCombinedStream chains and TDSProxyStream. The stubs
 * override only the TDSStream methods they need. Methods a stream does not provide answer -1 or
 * false, as the plain-stream and combined-stream tests show.
 */
#include "audio/ByteStream.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Byte i is (7i+3) mod 256, so neighbours differ and misplaced bytes show: bytes 0, 1 and 2 are 3,
// 10 and 17.
std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// A source that hands out its bytes in pieces of a given size and then
// reports the end (0) or, when asked, an error (-1).
class ScriptedSource : public TDSStream {
public:
    ScriptedSource(std::vector<uint8_t> bytes, uint32_t piece, bool failAtEnd)
        : FBytes(std::move(bytes)), FPiece(piece), FFailAtEnd(failAtEnd) {}
    // Returns the smallest of the size asked for, the piece size and the bytes left: asked for
    // 8192 with piece 1000 and 3000 left, it gives 1000. Once drained it answers 0, or -1 when
    // failAtEnd is set.
    int32_t Read(const TDSArea& area) override {
        ReadSizes.push_back(area.Size);
        if (FOffset == FBytes.size())
            return FFailAtEnd ? -1 : 0;
        uint32_t n = std::min<uint32_t>({area.Size, FPiece, uint32_t(FBytes.size() - FOffset)});
        std::copy_n(FBytes.begin() + long(FOffset), n, AreaBytes(area));
        FOffset += n;
        return int32_t(n);
    }
    std::vector<uint32_t> ReadSizes;

private:
    std::vector<uint8_t> FBytes;
    size_t FOffset = 0;
    uint32_t FPiece;
    bool FFailAtEnd;
};

// A destination that keeps what it is given and accepts at most a given
// number of bytes per write.
class ShortWriter : public TDSStream {
public:
    explicit ShortWriter(uint32_t most) : FMost(most) {}
    // Takes at most FMost bytes and reports how many it took, so a larger write comes back short.
    int32_t Write(const TDSArea& area) override {
        WriteSizes.push_back(area.Size);
        uint32_t n = std::min(area.Size, FMost);
        Bytes.insert(Bytes.end(), AreaBytes(area), AreaBytes(area) + n);
        return int32_t(n);
    }
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> WriteSizes;

private:
    uint32_t FMost;
};

// One row gives the source length, the piece size, whether the end is an error, the writer's
// limit, and the expected result and written byte count.
struct CopyCase {
    const char* name;
    size_t sourceBytes;
    uint32_t piece;
    bool failAtEnd;
    uint32_t writerMost;
    bool result;
    size_t bytesWritten;
};

TEST(StreamCopy, ResultsForShortWritersAndFailingReaders) {
    // With a 4999-byte writer, the single 5000-byte piece comes back short; Copy fails and writes
    // nothing more. A reader that ends with -1 fails the copy even after all 3000 bytes were
    // delivered.
    const CopyCase cases[] = {
        {"empty source", 0, 8192, false, 8192, true, 0},
        {"whole blocks", 20000, 8192, false, 8192, true, 20000},
        {"small pieces", 1000, 100, false, 8192, true, 1000},
        {"short writer", 5000, 8192, false, 4999, false, 4999},
        {"reader fails after data", 3000, 1000, true, 8192, false, 3000},
        {"reader fails at once", 0, 1000, true, 8192, false, 0},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source(Ramp(c.sourceBytes), c.piece, c.failAtEnd);
        ShortWriter destination(c.writerMost);
        EXPECT_EQ(TDSStream::Copy(source, destination), c.result);
        ASSERT_EQ(destination.Bytes.size(), c.bytesWritten);
        std::vector<uint8_t> expected = Ramp(c.sourceBytes);
        EXPECT_TRUE(std::equal(destination.Bytes.begin(), destination.Bytes.end(), expected.begin()));
        // Every read asks for the full 8192-byte buffer, and no write exceeds what one read
        // delivered.
        for (uint32_t size : source.ReadSizes)
            EXPECT_EQ(size, 8192u) << "every read asks for the whole buffer";
        for (uint32_t size : destination.WriteSizes)
            EXPECT_LE(size, c.piece);
    }
}

// The callback gets the running total after each 1000-byte piece. At 2000, the test 2000 < 2000 is
// false, so the copy aborts, returns false and leaves 2000 bytes written.
TEST(StreamCopy, ProgressSeesTotalsAndCanAbort) {
    struct Progress {
        std::vector<uint64_t> totals;
        uint64_t stopAfter;
    } progress{{}, 2000};
    // The test's state reaches the callback through the void* user argument.
    auto callback = [](void* user, uint64_t copied) {
        auto* p = static_cast<Progress*>(user);
        p->totals.push_back(copied);
        return copied < p->stopAfter;
    };
    ScriptedSource source(Ramp(5000), 1000, false);
    ShortWriter destination(8192);
    EXPECT_FALSE(HDSStream::CopyWithProgress(source, destination, callback, &progress));
    EXPECT_EQ(progress.totals, (std::vector<uint64_t>{1000, 2000}));
    EXPECT_EQ(destination.Bytes.size(), 2000u);
}

// A parent stream over memory with a position, counting its reads.
class MemoryParent : public TDSTStream {
public:
    // Counts the reads that reach the parent, so the tests can tell whether a child touched it.
    explicit MemoryParent(std::vector<uint8_t> bytes) : TDSTStream(FMemory), FMemory(std::move(bytes)) {}
    int32_t Read(const TDSArea& area) override {
        ++Reads;
        return TDSTStream::Read(area);
    }
    int Reads = 0;
    TMemoryStream FMemory;
};

// The window covers parent bytes 200..300. An 8192-byte read is clamped to 100, and the position
// stays relative to the window. Seeking -10 from the end gives 90 and reading 4 gives 94, with the
// first byte from parent offset 290. A seek to 101 fails and keeps 94.
TEST(ChildStream, ReadsAreClampedToTheWindow) {
    MemoryParent parent(Ramp(1000));
    TDSChildStream child(parent, MakeArea(200, 100));
    std::vector<uint8_t> buffer(8192);
    EXPECT_EQ(child.Read(MakeMemoryArea(buffer.data(), 8192)), 100);
    std::vector<uint8_t> expected = Ramp(1000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, expected.begin() + 200));
    EXPECT_EQ(child.GetPosition(), 100);
    int readsBefore = parent.Reads;
    EXPECT_EQ(child.Read(MakeMemoryArea(buffer.data(), 8192)), 0);
    EXPECT_EQ(parent.Reads, readsBefore) << "the end of the window does not touch the parent";

    EXPECT_TRUE(child.Seek(MakeSeek(-10, dsFromEnd)));
    EXPECT_EQ(child.Read(MakeMemoryArea(buffer.data(), 4)), 4);
    EXPECT_EQ(buffer[0], expected[290]);
    EXPECT_FALSE(child.Seek(MakeSeek(101, dsFromBeginning)));
    EXPECT_EQ(child.GetPosition(), 94);
}

// Each child keeps its own position, so alternating one-byte reads give a the bytes 0..4 and b the
// bytes 50..54.
TEST(ChildStream, ChildrenOfOneParentTakeTurns) {
    MemoryParent parent(Ramp(100));
    TDSChildStream a(parent, MakeArea(0, 50));
    TDSChildStream b(parent, MakeArea(50, 50));
    uint8_t x = 0, y = 0;
    std::vector<uint8_t> expected = Ramp(100);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(a.Read(MakeMemoryArea(&x, 1)), 1);
        ASSERT_EQ(b.Read(MakeMemoryArea(&y, 1)), 1);
        EXPECT_EQ(x, expected[size_t(i)]);
        EXPECT_EQ(y, expected[size_t(50 + i)]);
    }
}

// The window starts at 10 of an empty parent, and the memory stream fills offsets 0..9 with zeros.
// Writing 5 bytes grows the window to 5. Writing {1, 2} at window position 1 overwrites parent
// bytes 11 and 12, giving 1,1,2,4,5, and the size stays 5.
TEST(ChildStream, WritingPastTheEndGrowsTheWindow) {
    MemoryParent parent({});
    TDSChildStream child(parent, MakeArea(10, 0));
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(child.Write(MakeMemoryArea(bytes, 0)), 0);
    EXPECT_EQ(child.Write(MakeMemoryArea(bytes, 5)), 5);
    EXPECT_EQ(child.Cursor().Size, 5u);
    EXPECT_TRUE(child.Seek(MakeSeek(1, dsFromBeginning)));
    EXPECT_EQ(child.Write(MakeMemoryArea(bytes, 2)), 2);
    EXPECT_EQ(child.Cursor().Size, 5u);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4, 5};
    EXPECT_EQ(parent.FMemory.Bytes(), expected);
}

// The message is the class name joined directly to the base text, with no separator.
TEST(StreamFormats, SetFormatMessagesNameTheClass) {
    MemoryParent parent({});
    TDSChildStream child(parent, MakeArea(0, 0));
    TDSProxyStream proxy(parent);
    TDSWaveFormat format;
    struct {
        TDSStream* stream;
        std::string message;
    } cases[] = {
        {&child, "TDSChildStreamCan't set a format in TDSStream"},
        {&proxy, "TDSProxyStreamCan't set a format in TDSStream"},
    };
    for (auto& c : cases) {
        try {
            c.stream->SetFormat(&format);
            ADD_FAILURE() << "no exception";
        } catch (const EDSError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(child.GetFormat(), nullptr);
    EXPECT_FALSE(HDSStream::HasFormat(child));
}

// From the end, -10 gives 90, and -5 from the current position gives 85. -200 is refused, and an
// unknown origin raises. SetFormat stores its own copy, so changing the caller's object to tag 34
// leaves the kept tag at 49.
TEST(TStreamAdapters, TDSTStreamMapsOriginsAndKeepsAFormatClone) {
    TMemoryStream memory(Ramp(100));
    TDSTStream stream(memory);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_TRUE(stream.Seek(MakeSeek(-10, dsFromEnd)));
    EXPECT_EQ(stream.GetPosition(), 90);
    EXPECT_TRUE(stream.Seek(MakeSeek(-5, dsFromCurrent)));
    EXPECT_EQ(stream.GetPosition(), 85);
    EXPECT_FALSE(stream.Seek(MakeSeek(-200, dsFromCurrent)));
    EXPECT_THROW(stream.Seek(MakeSeek(0, TDSSeekOrigin(7))), EDSError);

    EXPECT_EQ(stream.GetFormat(), nullptr);
    TDSWaveFormat format;
    format.SetFormatTag(49);
    stream.SetFormat(&format);
    format.SetFormatTag(34);
    auto* kept = dynamic_cast<TDSWaveFormat*>(stream.GetFormat());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &format);
    EXPECT_EQ(kept->GetFormatTag(), 49) << "the stream keeps its own copy";
    EXPECT_TRUE(HDSStream::HasFormat(stream));
}

// The adapter passes calls through: 11 bytes are written, -5 from the end gives 6, and the read
// returns "world". An out-of-range seek gives -1, and an unknown origin raises.
TEST(TStreamAdapters, TStreamStreamRoundTrip) {
    TMemoryStream memory;
    TDSTStream stream(memory);
    TStream& bytes = stream.AsTStream();
    EXPECT_EQ(&bytes, &stream.AsTStream()) << "made once";
    const char text[] = "hello world";
    EXPECT_EQ(bytes.Write(text, 11), 11);
    EXPECT_EQ(bytes.Seek(-5, TStream::soEnd), 6);
    char back[5];
    EXPECT_EQ(bytes.Read(back, 5), 5);
    EXPECT_EQ(std::string(back, 5), "world");
    EXPECT_EQ(bytes.Seek(-100, TStream::soCurrent), -1);
    EXPECT_EQ(bytes.Seek(2, TStream::soBeginning), 2);
    EXPECT_THROW(bytes.Seek(0, 3), EDSError);

    // An audio stream without a position reports -1 through the adapter.
    TDSStream plain;
    // A plain TDSStream has no position, so the adapter answers -1 to both seek and read.
    EXPECT_EQ(plain.AsTStream().Seek(0, TStream::soBeginning), -1);
    char c;
    EXPECT_EQ(plain.AsTStream().Read(&c, 1), -1);
}

// A stream that reports destruction, for the combined stream's order.
class Tracked : public TDSStream {
public:
    // Logs its id when destroyed and reports a fixed position.
    Tracked(std::vector<int>& log, int id, int32_t position) : FLog(log), FId(id), FPosition(position) {}
    ~Tracked() override { FLog.push_back(FId); }
    int32_t GetPosition() override { return FPosition; }

private:
    std::vector<int>& FLog;
    int FId;
    int32_t FPosition;
};

// The chain reports the last stage's position, 30. Read and Seek also go to that stage, which
// answers -1 and false. Stages are destroyed last to first, and an empty chain raises.
TEST(CombinedStream, ForwardsToTheLastAndDestroysBackwards) {
    std::vector<int> log;
    {
        std::vector<std::unique_ptr<TDSStream>> chain;
        for (int id = 1; id <= 3; ++id)
            chain.push_back(std::make_unique<Tracked>(log, id, id * 10));
        TDSCombinedStream combined(std::move(chain));
        EXPECT_EQ(combined.GetPosition(), 30);
        EXPECT_EQ(combined.Read(MakeArea(0, 0)), -1);
        EXPECT_FALSE(combined.Seek(MakeSeek(0, dsFromBeginning)));
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_THROW(TDSCombinedStream(std::vector<std::unique_ptr<TDSStream>>{}), EDSError);
}

// Both the format and the data come from the last stage: 8 bytes from the second memory stream,
// not the first's 4.
TEST(CombinedStream, ReportsTheFormatOfTheLastStage) {
    TMemoryStream first(Ramp(4)), second(Ramp(8));
    auto reader = std::make_unique<TDSTStream>(first);
    auto converter = std::make_unique<TDSTStream>(second);
    TDSWaveFormat format;
    format.SetFormatTag(49);
    converter->SetFormat(&format);
    TDSStream* last = converter.get();
    std::vector<std::unique_ptr<TDSStream>> chain;
    chain.push_back(std::move(reader));
    chain.push_back(std::move(converter));
    TDSCombinedStream combined(std::move(chain));
    EXPECT_EQ(combined.GetFormat(), last->GetFormat());
    uint8_t buffer[16];
    EXPECT_EQ(combined.Read(MakeMemoryArea(buffer, 16)), 8) << "reads from the last stage";
}

// Seeking to 6 and reading 4 brings the inner stream to 10. Writing 2 more bytes extends the
// memory to 12.
TEST(ProxyStream, ForwardsToTheInnerStream) {
    TMemoryStream memory(Ramp(10));
    TDSTStream inner(memory);
    TDSProxyStream proxy(inner);
    uint8_t buffer[4];
    EXPECT_TRUE(proxy.Seek(MakeSeek(6, dsFromBeginning)));
    EXPECT_EQ(proxy.Read(MakeMemoryArea(buffer, 4)), 4);
    EXPECT_EQ(proxy.GetPosition(), 10);
    EXPECT_EQ(buffer[0], Ramp(10)[6]);
    EXPECT_EQ(proxy.Write(MakeMemoryArea(buffer, 2)), 2);
    EXPECT_EQ(memory.Bytes().size(), 12u);
}

} // namespace
