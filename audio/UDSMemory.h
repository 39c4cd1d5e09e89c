#pragma once
// Raw memory helpers and an owned block of memory.

#include "audio/UDSArea.h"

#include <cstdint>

// Stateless operations on raw memory. Argument order everywhere in the
// library: source first, destination second.
class HDSMemory {
public:
    HDSMemory() = delete;

    static void Copy(const void* source, void* destination, uint32_t count); // no overlap
    static void Move(const void* source, void* destination, uint32_t count); // may overlap
    static void Zero(void* destination, uint32_t count);
    // Zero-filled memory; {0, null} for size 0 or when nothing could be had.
    static TDSArea Allocate(uint32_t size);
    // Releases the memory when Start and Size are both set; empties the area.
    static void Free(TDSArea& area);

    static TDSArea MakeArea(uintptr_t start, uint32_t size) { return ::MakeArea(start, size); }
    static TDSArea MakeEmptyArea() { return ::MakeEmptyArea(); }
    static TDSArea MakeAreaFromTo(uintptr_t from, uintptr_t to) { return ::MakeAreaFromTo(from, to); }
};

// An owned block of memory, freed when the chunk is destroyed.
class TDSMemChunk {
public:
    explicit TDSMemChunk(uint32_t size);
    // Takes over an area that HDSMemory::Allocate made.
    explicit TDSMemChunk(const TDSArea& area);
    ~TDSMemChunk();
    TDSMemChunk(const TDSMemChunk&) = delete;
    TDSMemChunk& operator=(const TDSMemChunk&) = delete;

    const TDSArea& Area() const { return FArea; }
    uint8_t* Bytes() const { return AreaBytes(FArea); }
    uint32_t Size() const { return FArea.Size; }

private:
    TDSArea FArea;
};
