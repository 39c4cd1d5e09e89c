/*
 * Builds and checks spans, stream cursors and ring spans, all passed by value. The constructors
 * assemble areas; the predicates compare spans only by their start and end. Cursors and rings move
 * a position or a data span inside a fixed window and check their invariant before and after each
 * change. Input that would leave a value out of bounds raises the library error, except
 * ReadAdvance, which clamps.
 */
#include "audio/UDSArea.h"

#include "audio/UDSObject.h"

#include <limits>

TDSArea MakeArea(uintptr_t start, uint32_t size) {
    TDSArea area;
    area.Size = size;
    area.Start = start;
    return area;
}

TDSArea MakeMemoryArea(const void* start, uint32_t size) { return MakeArea(reinterpret_cast<uintptr_t>(start), size); }

TDSArea MakeEmptyArea() { return MakeArea(0, 0); }

TDSArea MakeAreaFromTo(uintptr_t from, uintptr_t to) {
    // A reversed span raises, and so does a span too long for the 32-bit Size; from 10 to 5
    // raises.
    if (to < from || to - from > std::numeric_limits<uint32_t>::max())
        RaiseDSError();
    return MakeArea(from, static_cast<uint32_t>(to - from));
}

TDSSeek MakeSeek(int32_t offset, TDSSeekOrigin origin) {
    TDSSeek seek;
    seek.Offset = offset;
    seek.Origin = origin;
    return seek;
}

uintptr_t End(const TDSArea& area) { return area.Start + area.Size; }

bool NonEmpty(const TDSArea& area) { return area.Size > 0; }

void AssertNonEmpty(const TDSArea& area) {
    if (!NonEmpty(area))
        RaiseDSError();
}

bool Contains(const TDSArea& outer, const TDSArea& inner) {
    return inner.Start >= outer.Start && End(inner) <= End(outer);
}

bool Overlaps(const TDSArea& a, const TDSArea& b) {
    // The comparisons are strict, so touching spans such as [0,4) and [4,8) do not overlap, and an
    // empty span overlaps nothing.
    return NonEmpty(a) && NonEmpty(b) && End(a) > b.Start && End(b) > a.Start;
}

TDSArea Intersection(const TDSArea& a, const TDSArea& b) {
    if (!Overlaps(a, b))
        return MakeEmptyArea();
    // The larger start and the smaller end: [2,10) and [5,20) give [5,10).
    uintptr_t from = a.Start > b.Start ? a.Start : b.Start;
    uintptr_t to = End(a) < End(b) ? End(a) : End(b);
    return MakeAreaFromTo(from, to);
}

TDSArea SkipFront(TDSArea area, uint32_t n) {
    if (n > area.Size)
        RaiseDSError();
    area.Start += n;
    area.Size -= n;
    return area;
}

// ---- TDSAreaCursor ----

TDSAreaCursor::TDSAreaCursor(const TDSArea& area, uint32_t position)
    : Size(area.Size), Start(static_cast<uint32_t>(area.Start)), Position(position) {
    // A cursor addresses offsets of a stream, which are 32-bit.
    if (area.Start > std::numeric_limits<uint32_t>::max())
        RaiseDSError();
    AssertValid();
}

void TDSAreaCursor::AssertValid() const {
    if (Position > Size)
        RaiseDSError();
}

uint64_t TDSAreaCursor::Absolute() const {
    AssertValid();
    return uint64_t(Start) + Position;
}

bool TDSAreaCursor::SeekFromBeginning(int64_t n) {
    AssertValid();
    // Seeking to exactly Size is allowed and puts the cursor at the end.
    if (n < 0 || n > int64_t(Size))
        return false;
    Position = static_cast<uint32_t>(n);
    AssertValid();
    return true;
}

bool TDSAreaCursor::SeekFromEnd(int64_t n) {
    AssertValid();
    // With Size 100, n = -30 gives Position 70; any positive n fails.
    if (n > 0 || -n > int64_t(Size))
        return false;
    Position = static_cast<uint32_t>(int64_t(Size) + n);
    AssertValid();
    return true;
}

bool TDSAreaCursor::SeekFromCurrent(int64_t n) {
    AssertValid();
    // Worked in 64 bits so that a large n cannot wrap around; a negative n may go back at most to
    // offset 0.
    bool inside = n >= 0 ? int64_t(Position) + n <= int64_t(Size) : -n <= int64_t(Position);
    if (!inside)
        return false;
    Position = static_cast<uint32_t>(int64_t(Position) + n);
    AssertValid();
    return true;
}

bool TDSAreaCursor::Seek(const TDSSeek& seek) {
    switch (seek.Origin) {
    case dsFromBeginning: return SeekFromBeginning(seek.Offset);
    case dsFromEnd: return SeekFromEnd(seek.Offset);
    case dsFromCurrent: return SeekFromCurrent(seek.Offset);
    }
    // Reached only for an origin outside the three listed values.
    RaiseDSError();
}

uint32_t TDSAreaCursor::ReadAdvance(uint32_t n) {
    AssertValid();
    // Clamps to what is left: with Size 10 and Position 8, asking for 5 moves by 2 and returns 2.
    if (n > Size - Position)
        n = Size - Position;
    Position += n;
    AssertValid();
    return n;
}

void TDSAreaCursor::WriteAdvance(uint32_t n) {
    AssertValid();
    uint64_t end = uint64_t(Position) + n;
    // A window cannot outgrow the 32-bit offsets it describes.
    if (end > std::numeric_limits<uint32_t>::max())
        RaiseDSError();
    // Writing past the end enlarges the window; Size never shrinks here.
    if (end > Size)
        Size = static_cast<uint32_t>(end);
    Position = static_cast<uint32_t>(end);
    AssertValid();
}

// ---- TDSRingArea ----

bool TDSRingArea::IsValid() const {
    // An empty Buffer is never valid, because no Data.Start can lie inside it.
    return Buffer.Start <= Data.Start && Data.Start < End(Buffer) && Data.Size <= Buffer.Size;
}

void TDSRingArea::AssertValid() const {
    if (!IsValid())
        RaiseDSError();
}

int TDSRingArea::Split(TDSArea& first, TDSArea& second) const {
    AssertValid();
    if (!NonEmpty(Data)) {
        first = MakeEmptyArea();
        second = MakeEmptyArea();
        return 0;
    }
    if (Contains(Buffer, Data)) {
        first = Data;
        second = MakeEmptyArea();
        return 1;
    }
    // With Buffer [100,110) and Data starting at 106 with size 7, first is [106,110) and second is
    // [100,103).
    first = Intersection(Buffer, Data);
    if (End(first) != End(Buffer))
        RaiseDSError();
    second = MakeArea(Buffer.Start, Data.Size - first.Size);
    return 2;
}

void TDSRingArea::Consume(uint32_t n) {
    AssertValid();
    if (n > Data.Size)
        RaiseDSError();
    Data.Start += n;
    Data.Size -= n;
    // With Buffer [100,110), Data at 108 with size 5, consuming 3 moves Start to 111, which wraps
    // to 101 and leaves size 2.
    if (Data.Start >= End(Buffer))
        Data.Start -= Buffer.Size;
    AssertValid();
}

void TDSRingArea::Grow(uint32_t n) {
    AssertValid();
    // The sum is taken in 64 bits so that it cannot overflow; Data may fill the whole buffer but
    // never exceed it.
    if (uint64_t(Data.Size) + n > Buffer.Size)
        RaiseDSError();
    Data.Size += n;
    AssertValid();
}
