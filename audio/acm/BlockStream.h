#pragma once
// What every block codec driver shares: the conversion of whole blocks (a
// source block of fixed size into a destination block of fixed size) with
// the handling of the remainder at the end of the data. A new block codec
// derives from BlockStream, converts one block and one remainder, and reads
// and writes its PCM side with audio/acm/PcmSamples.h.

#include "audio/acm/CodecDriver.h"
#include "audio/acm/PcmSamples.h"

#include <algorithm>
#include <cstdint>

namespace acm {

class BlockStream : public CodecStream {
public:
    uint32_t destinationSizeFor(uint32_t sourceBytes) const final {
        const uint64_t blocks = (static_cast<uint64_t>(sourceBytes) + sourceBlock_ - 1) / sourceBlock_;
        return static_cast<uint32_t>(std::min<uint64_t>(blocks * destinationBlock_, UINT32_MAX));
    }

    uint32_t sourceSizeFor(uint32_t destinationBytes) const final {
        const uint64_t blocks = destinationBytes / destinationBlock_;
        return static_cast<uint32_t>(std::min<uint64_t>(blocks * sourceBlock_, UINT32_MAX));
    }

    // Whole blocks while both sides have room; without blockAlign a
    // remainder shorter than a block goes to convertTail when a destination
    // block is still free.
    bool convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t destinationLength,
                 bool blockAlign, Used& used) final {
        used = {};
        const uint32_t room = destinationLength / destinationBlock_;
        const uint32_t whole = std::min(sourceLength / sourceBlock_, room);
        for (uint32_t b = 0; b < whole; ++b) {
            if (!convertBlock(source, sourceLength, b * sourceBlock_, destination + b * destinationBlock_))
                return false;
        }
        used = {whole * sourceBlock_, whole * destinationBlock_};
        const uint32_t rest = sourceLength - used.source;
        if (!blockAlign && rest > 0 && rest < sourceBlock_ && whole < room)
            return convertTail(source + used.source, rest, destination + used.destination, used);
        return true;
    }

protected:
    BlockStream(uint32_t sourceBlock, uint32_t destinationBlock)
        : sourceBlock_(sourceBlock), destinationBlock_(destinationBlock) {}

    // The whole block at `offset` of the source into one destination block;
    // the source bytes after it are there for a codec that looks ahead.
    virtual bool convertBlock(const uint8_t* source, uint32_t sourceLength, uint32_t offset, uint8_t* destination) = 0;

    // A remainder shorter than a block, handed over at the end of the data:
    // adds what it took and made to `used`.
    virtual bool convertTail(const uint8_t* source, uint32_t length, uint8_t* destination, Used& used) = 0;

private:
    uint32_t sourceBlock_;
    uint32_t destinationBlock_;
};

} // namespace acm
