/*
 * Wraps the C memory functions with guards that do nothing for a zero count, and pairs calloc with
 * free through TDSArea records, so TDSMemChunk frees what Allocate made.
 */
#include "audio/UDSMemory.h"

#include <cstdlib>
#include <cstring>

void HDSMemory::Copy(const void* source, void* destination, uint32_t count) {
    if (count > 0)
        std::memcpy(destination, source, count);
}

void HDSMemory::Move(const void* source, void* destination, uint32_t count) {
    if (count > 0)
        std::memmove(destination, source, count);
}

void HDSMemory::Zero(void* destination, uint32_t count) {
    if (count > 0)
        std::memset(destination, 0, count);
}

TDSArea HDSMemory::Allocate(uint32_t size) {
    if (size == 0)
        return ::MakeEmptyArea();
    // calloc supplies the zero fill. Failure returns an empty area instead of raising.
    void* memory = std::calloc(size, 1);
    if (memory == nullptr)
        return ::MakeEmptyArea();
    return MakeMemoryArea(memory, size);
}

void HDSMemory::Free(TDSArea& area) {
    // Empty areas are skipped. Emptying the area afterwards makes a second Free do nothing.
    if (area.Start != 0 && area.Size != 0)
        std::free(reinterpret_cast<void*>(area.Start));
    area = ::MakeEmptyArea();
}

TDSMemChunk::TDSMemChunk(uint32_t size) : FArea(HDSMemory::Allocate(size)) {}

TDSMemChunk::TDSMemChunk(const TDSArea& area) : FArea(area) {}

TDSMemChunk::~TDSMemChunk() { HDSMemory::Free(FArea); }
