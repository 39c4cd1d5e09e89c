/*
 * Tests the area helpers: plain TDSArea arithmetic (building from bounds, skipping the front,
 * containment, overlap, intersection), the TDSAreaCursor that moves a relative position inside an
 * area, the TDSRingArea that tracks a data span wrapping inside a fixed buffer, and the HDSMemory
 * allocation and copy helpers. Invalid input is expected to raise EDSError. Cursor seeks instead
 * report failure by returning false and keeping the old position.
 */
#include "audio/UDSArea.h"
#include "audio/UDSMemory.h"
#include "audio/UDSObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// TDSArea is compared field by field; the tests only need Size and Start to agree.
bool SameArea(const TDSArea& a, const TDSArea& b) { return a.Size == b.Size && a.Start == b.Start; }

// MakeAreaFromTo(from, to) gives Start=from and Size=to-from, so equal bounds give an empty area
// that keeps its start, and reversed bounds raise. SkipFront(4..20, 6) starts at 10 with 10 left,
// skipping all 16 leaves an empty area at 20, and 17 raises.
TEST(Area, MakeAreaFromToAndSkipFront) {
    TDSArea empty = MakeAreaFromTo(10, 10);
    EXPECT_EQ(empty.Size, 0u);
    EXPECT_EQ(empty.Start, 10u);
    EXPECT_THROW(MakeAreaFromTo(10, 9), EDSError);

    TDSArea area = MakeAreaFromTo(4, 20);
    EXPECT_TRUE(SameArea(area, MakeArea(4, 16)));
    EXPECT_EQ(End(area), 20u);
    EXPECT_TRUE(SameArea(SkipFront(area, 6), MakeArea(10, 10)));
    EXPECT_TRUE(SameArea(SkipFront(area, 16), MakeArea(20, 0)));
    EXPECT_THROW(SkipFront(area, 17), EDSError);

    // Emptiness depends on Size alone: start 0 with size 1 passes AssertNonEmpty, while start 5
    // with size 0 fails.
    EXPECT_FALSE(NonEmpty(MakeArea(5, 0)));
    EXPECT_THROW(AssertNonEmpty(MakeArea(5, 0)), EDSError);
    EXPECT_NO_THROW(AssertNonEmpty(MakeArea(0, 1)));
}

// One row gives the expected Contains(a, b), Overlaps(a, b) and Intersection(a, b); pairs without
// a common byte expect the empty area at start 0.
struct PairCase {
    TDSArea a, b;
    bool contains, overlaps;
    TDSArea intersection;
};

TEST(Area, ContainsOverlapsIntersection) {
    // {0,10} and {8,5} share bytes 8..10, giving MakeArea(8, 2) in either order. Intersection is
    // symmetric here, while Contains is not.
    const PairCase cases[] = {
        // touching areas do not overlap
        {MakeArea(0, 4), MakeArea(4, 4), false, false, MakeArea(0, 0)},
        {MakeArea(4, 0), MakeArea(4, 4), false, false, MakeArea(0, 0)},
        {MakeArea(0, 10), MakeArea(2, 3), true, true, MakeArea(2, 3)},
        {MakeArea(0, 10), MakeArea(8, 5), false, true, MakeArea(8, 2)},
        {MakeArea(8, 5), MakeArea(0, 10), false, true, MakeArea(8, 2)},
        // an empty inner area inside the span, at its end, and outside it
        {MakeArea(0, 10), MakeArea(10, 0), true, false, MakeArea(0, 0)},
        {MakeArea(0, 10), MakeArea(11, 0), false, false, MakeArea(0, 0)},
    };
    for (const PairCase& c : cases) {
        // The trace prints Size before Start, the reverse of MakeArea's argument order.
        SCOPED_TRACE(testing::Message() << "a {" << c.a.Size << "," << c.a.Start << "} b {" << c.b.Size << ","
                                        << c.b.Start << "}");
        EXPECT_EQ(Contains(c.a, c.b), c.contains);
        EXPECT_EQ(Overlaps(c.a, c.b), c.overlaps);
        EXPECT_TRUE(SameArea(Intersection(c.a, c.b), c.intersection));
    }
}

TEST(AreaCursor, SeeksOnAHundredByteArea) {
    TDSAreaCursor cursor(MakeArea(1000, 100));
    EXPECT_EQ(cursor.Absolute(), 1000u);
    EXPECT_TRUE(cursor.SeekFromEnd(-100));
    EXPECT_EQ(cursor.Position, 0u);
    EXPECT_FALSE(cursor.SeekFromEnd(1));
    EXPECT_FALSE(cursor.SeekFromEnd(-101));
    EXPECT_FALSE(cursor.SeekFromCurrent(101));
    EXPECT_TRUE(cursor.SeekFromCurrent(100));
    EXPECT_FALSE(cursor.SeekFromCurrent(-101));
    EXPECT_TRUE(cursor.SeekFromCurrent(-30));
    EXPECT_EQ(cursor.Position, 70u);
    EXPECT_EQ(cursor.Absolute(), 1070u);
    EXPECT_FALSE(cursor.SeekFromBeginning(101));
    EXPECT_FALSE(cursor.SeekFromBeginning(-1));
    EXPECT_EQ(cursor.Position, 70u) << "a failed seek leaves the position";
    EXPECT_TRUE(cursor.Seek(MakeSeek(0, dsFromBeginning)));
    // ReadAdvance clamps to the bytes left: from 0, asking for 150 yields 100 and leaves the
    // cursor at the end, so the next read yields 0.
    EXPECT_EQ(cursor.ReadAdvance(150), 100u);
    EXPECT_EQ(cursor.ReadAdvance(1), 0u);
    // Seek dispatches on the origin: -10 from the end of 100 gives 90, and then +5 from there
    // gives 95. An origin outside the enum raises rather than returning false.
    EXPECT_TRUE(cursor.Seek(MakeSeek(-10, dsFromEnd)));
    EXPECT_EQ(cursor.Position, 90u);
    EXPECT_TRUE(cursor.Seek(MakeSeek(5, dsFromCurrent)));
    EXPECT_EQ(cursor.Position, 95u);
    EXPECT_THROW(cursor.Seek(MakeSeek(0, TDSSeekOrigin(3))), EDSError);
}

// Adding 0x7FFFFFFF to 0xFFFFFF00 exceeds 32 bits, so the seek must be refused rather than
// wrapping to a small position inside the area.
TEST(AreaCursor, SeekFromCurrentDoesNotWrapAround) {
    TDSAreaCursor cursor(MakeArea(0, 0xFFFFFFF0u), 0xFFFFFF00u);
    EXPECT_FALSE(cursor.SeekFromCurrent(0x7FFFFFFF));
    EXPECT_EQ(cursor.Position, 0xFFFFFF00u);
}

// Writing past the end grows Size to the new position, while writing inside only moves the
// position. The Position <= Size invariant is checked by the constructor and again on every later
// call, so a cursor whose fields are set by hand to 5 > 4 raises.
TEST(AreaCursor, WriteAdvanceGrowsAndInvariantIsChecked) {
    TDSAreaCursor cursor(MakeArea(0, 0));
    cursor.WriteAdvance(10);
    EXPECT_EQ(cursor.Size, 10u);
    EXPECT_EQ(cursor.Position, 10u);
    cursor.SeekFromBeginning(2);
    cursor.WriteAdvance(3);
    EXPECT_EQ(cursor.Size, 10u) << "writing inside the area keeps its size";
    EXPECT_EQ(cursor.Position, 5u);

    EXPECT_THROW(TDSAreaCursor(MakeArea(0, 10), 11), EDSError);
    TDSAreaCursor broken;
    broken.Size = 4;
    broken.Position = 5;
    EXPECT_THROW(broken.ReadAdvance(1), EDSError);
    EXPECT_THROW(broken.SeekFromBeginning(0), EDSError);
}

// Buffer 100..108 with 4 bytes starting at 106 wraps into two pieces, 106..108 and 100..102.
// Consume(2) moves the start to 108, which wraps to 100, leaving one piece. Grow(6) fills all 8
// bytes, so one more byte raises. Consuming all 8 brings the start round to 100 again.
TEST(RingArea, SplitConsumeGrow) {
    TDSRingArea ring{MakeArea(100, 8), MakeArea(106, 4)};
    TDSArea first, second;
    ASSERT_EQ(ring.Split(first, second), 2);
    EXPECT_TRUE(SameArea(first, MakeArea(106, 2)));
    EXPECT_TRUE(SameArea(second, MakeArea(100, 2)));
    ring.Consume(2);
    EXPECT_TRUE(SameArea(ring.Data, MakeArea(100, 2)));
    ASSERT_EQ(ring.Split(first, second), 1);
    EXPECT_TRUE(SameArea(first, MakeArea(100, 2)));
    EXPECT_EQ(second.Size, 0u);

    ring.Grow(6);
    EXPECT_EQ(ring.Data.Size, 8u);
    EXPECT_THROW(ring.Grow(1), EDSError);
    EXPECT_THROW(ring.Consume(9), EDSError);
    ring.Consume(8);
    EXPECT_EQ(ring.Data.Size, 0u);
    EXPECT_EQ(ring.Data.Start, 100u) << "an empty ring keeps a start inside the buffer";
    EXPECT_EQ(ring.Split(first, second), 0);
}

// Start 104 plus 4 reaches the buffer end at 108, so Consume must wrap it to 100. A start at the
// end counts as invalid, as the next test shows.
TEST(RingArea, ConsumeToTheBufferEndWrapsTheStart) {
    TDSRingArea ring{MakeArea(100, 8), MakeArea(104, 4)};
    ring.Consume(4);
    EXPECT_EQ(ring.Data.Start, 100u);
    EXPECT_TRUE(ring.IsValid());
}

// Every operation checks validity first, so even zero-sized calls raise on these rings.
TEST(RingArea, InvalidRingsRaise) {
    const TDSRingArea invalid[] = {
        {MakeArea(100, 8), MakeArea(108, 0)}, // start at the buffer's end
        {MakeArea(100, 8), MakeArea(99, 1)},  // start before the buffer
        {MakeArea(100, 8), MakeArea(100, 9)}, // more data than buffer
    };
    // Each ring is copied out of the const array, because Consume and Grow change it.
    for (TDSRingArea ring : invalid) {
        TDSArea first, second;
        EXPECT_FALSE(ring.IsValid());
        EXPECT_THROW(ring.Split(first, second), EDSError);
        EXPECT_THROW(ring.Consume(0), EDSError);
        EXPECT_THROW(ring.Grow(0), EDSError);
    }
}

// Allocate(0) gives an empty area with start 0. A real allocation is zero-filled. Move copes with
// overlap: shifting "abcdefgh" two bytes on gives "ab" followed by "abcdefgh". Free resets the
// area's fields to zero, so the second Free sees an empty area.
TEST(Memory, AllocateFreeAndCopies) {
    TDSArea nothing = HDSMemory::Allocate(0);
    EXPECT_EQ(nothing.Size, 0u);
    EXPECT_EQ(nothing.Start, 0u);

    TDSArea area = HDSMemory::Allocate(16);
    ASSERT_EQ(area.Size, 16u);
    ASSERT_NE(area.Start, 0u);
    uint8_t* bytes = AreaBytes(area);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << "new memory is zero-filled";
    const char text[] = "abcdefgh";
    HDSMemory::Copy(text, bytes, 8);
    HDSMemory::Move(bytes, bytes + 2, 8); // overlapping
    EXPECT_EQ(std::memcmp(bytes, "ababcdefgh", 10), 0);
    HDSMemory::Zero(bytes, 4);
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0cdefgh", 10), 0);
    HDSMemory::Free(area);
    EXPECT_EQ(area.Size, 0u);
    EXPECT_EQ(area.Start, 0u);
    HDSMemory::Free(area); // freeing an empty area is harmless

    // TDSMemChunk can be built from a byte count or from an area returned by Allocate, and Size
    // reports the area's size.
    TDSMemChunk chunk(32);
    EXPECT_EQ(chunk.Size(), 32u);
    TDSMemChunk adopted(HDSMemory::Allocate(8));
    EXPECT_EQ(adopted.Size(), 8u);
}

} // namespace
