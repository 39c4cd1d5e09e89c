#pragma once
// Value records that describe spans of memory, windows into streams and seek
// requests, with the operations on them. All are copied by value.

#include <cstdint>

// A span of bytes: Start is an address for memory, a byte offset for a
// stream or file. Empty when Size is 0, whatever Start holds.
struct TDSArea {
    uint32_t Size = 0;
    uintptr_t Start = 0;
};

enum TDSSeekOrigin : uint8_t {
    dsFromBeginning = 0,
    dsFromEnd = 1, // offsets from the end are zero or negative
    dsFromCurrent = 2,
};

struct TDSSeek {
    int32_t Offset = 0;
    TDSSeekOrigin Origin = dsFromBeginning;
};

TDSArea MakeArea(uintptr_t start, uint32_t size);
// An area of memory given by its first byte.
TDSArea MakeMemoryArea(const void* start, uint32_t size);
TDSArea MakeEmptyArea();
// Raises when to < from or the span does not fit a 32-bit size.
TDSArea MakeAreaFromTo(uintptr_t from, uintptr_t to);
TDSSeek MakeSeek(int32_t offset, TDSSeekOrigin origin);

// The address of the first byte of a memory area.
inline uint8_t* AreaBytes(const TDSArea& area) { return reinterpret_cast<uint8_t*>(area.Start); }

uintptr_t End(const TDSArea& area);
bool NonEmpty(const TDSArea& area);
void AssertNonEmpty(const TDSArea& area);
bool Contains(const TDSArea& outer, const TDSArea& inner);
bool Overlaps(const TDSArea& a, const TDSArea& b);
TDSArea Intersection(const TDSArea& a, const TDSArea& b);
// Drops n bytes from the front; raises when n > Size.
TDSArea SkipFront(TDSArea area, uint32_t n);

// A position inside an area. Invariant: Position <= Size; every operation
// checks it on entry and exit and raises when it does not hold.
struct TDSAreaCursor {
    uint32_t Size = 0;
    uint32_t Start = 0;
    uint32_t Position = 0;

    TDSAreaCursor() = default;
    explicit TDSAreaCursor(const TDSArea& area, uint32_t position = 0);

    uint64_t Absolute() const;
    bool SeekFromBeginning(int64_t n);
    bool SeekFromEnd(int64_t n);
    bool SeekFromCurrent(int64_t n);
    // A seek that does not succeed returns false and leaves Position as it was.
    bool Seek(const TDSSeek& seek);
    uint32_t ReadAdvance(uint32_t n);
    void WriteAdvance(uint32_t n);

    void AssertValid() const;
};

// A circular span inside a buffer: Data starts inside Buffer and may wrap
// past its end.
struct TDSRingArea {
    TDSArea Buffer;
    TDSArea Data;

    bool IsValid() const;
    void AssertValid() const;
    // Splits Data into the pieces before and after the wrap; returns how many
    // pieces are non-empty (0, 1 or 2).
    int Split(TDSArea& first, TDSArea& second) const;
    void Consume(uint32_t n);
    void Grow(uint32_t n);
};
