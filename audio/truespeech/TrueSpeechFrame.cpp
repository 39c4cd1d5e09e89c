/*
 * Converts between the 32-byte coded frame and FrameParameters. The frame is eight 32-bit words
 * stored little-endian, and each word is filled from its most significant bit downwards, so
 * unpackFrame and packFrame must visit the fields in the same order. Each coarse lag is split
 * across words. The first half frame's high nibble sits in word 1, and its low four bits are
 * spread one per word over words 4-7. The second half frame's low nibble opens word 2 and its high
 * nibble opens word 3. rankPositions and placePositions convert between a sorted set of pulse
 * positions and its rank in the position table.
 */
#include "audio/truespeech/TrueSpeechFrame.h"

namespace truespeech {

namespace {

// Byte 0 is the least significant, which matches storeWord.
uint32_t loadWord(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void storeWord(uint32_t w, uint8_t* b) {
    b[0] = uint8_t(w);
    b[1] = uint8_t(w >> 8);
    b[2] = uint8_t(w >> 16);
    b[3] = uint8_t(w >> 24);
}

// Takes fields from the top of a word downwards.
class FieldReader {
public:
    explicit FieldReader(uint32_t word) : word_(word) {}
    // Each call returns the next field below those already taken: the first take(4) yields bits
    // 31-28, and a following take(7) yields bits 27-21.
    uint32_t take(int bits) {
        used_ += bits;
        return (word_ >> (32 - used_)) & ((1u << bits) - 1);
    }

private:
    uint32_t word_;
    int used_ = 0;
};

// Puts fields into a word from the top downwards.
class FieldWriter {
public:
    void put(uint32_t value, int bits) {
        used_ += bits;
        // Bits of value above the field width are masked off, so they cannot spill into the field
        // above.
        word_ |= (value & ((1u << bits) - 1)) << (32 - used_);
    }
    uint32_t word() const { return word_; }

private:
    uint32_t word_ = 0;
    int used_ = 0;
};

// Which table row the position walk starts on in each half.
int firstRow(int count) { return 4 - count; }

} // namespace

FrameParameters unpackFrame(const uint8_t* bytes) {
    FrameParameters f;
    FieldReader w0(loadWord(bytes));
    // Reflection indices are read from the last order down to the first, each with its width from
    // kReflectionIndexBits.
    for (int i = kOrder - 1; i >= 0; --i)
        f.reflectionIndex[i] = uint8_t(w0.take(kReflectionIndexBits[i]));
    f.interpolate = w0.take(1) != 0;

    FieldReader w1(loadWord(bytes + 4));
    uint32_t lagAHigh = w1.take(4);
    for (int q = 3; q >= 0; --q)
        f.ltpCode[q] = uint8_t(w1.take(7));

    FieldReader w2(loadWord(bytes + 8));
    uint32_t lagBLow = w2.take(4);
    f.pulseLevels[1] = uint16_t(w2.take(14));
    f.pulseLevels[0] = uint16_t(w2.take(14));
    FieldReader w3(loadWord(bytes + 12));
    uint32_t lagBHigh = w3.take(4);
    f.pulseLevels[3] = uint16_t(w3.take(14));
    f.pulseLevels[2] = uint16_t(w3.take(14));

    uint32_t lagALow = 0;
    for (int q = 0; q < kSubframes; ++q) {
        FieldReader wq(loadWord(bytes + 16 + 4 * q));
        // The top bit of word 4+q is bit q of the low nibble. For example, coarse lag 0x5A stores
        // 5 in word 1 and sets the top bits of words 5 and 7.
        lagALow |= wq.take(1) << q;
        f.pulsePositions[q] = wq.take(27);
        f.pulseScale[q] = uint8_t(wq.take(4));
    }
    f.coarseLag[0] = uint8_t(lagAHigh << 4 | lagALow);
    f.coarseLag[1] = uint8_t(lagBHigh << 4 | lagBLow);
    return f;
}

void packFrame(const FrameParameters& f, uint8_t* bytes) {
    FieldWriter w0;
    for (int i = kOrder - 1; i >= 0; --i)
        w0.put(f.reflectionIndex[i], kReflectionIndexBits[i]);
    w0.put(f.interpolate ? 1 : 0, 1);
    storeWord(w0.word(), bytes);

    FieldWriter w1;
    w1.put(f.coarseLag[0] >> 4, 4);
    for (int q = 3; q >= 0; --q)
        w1.put(f.ltpCode[q], 7);
    storeWord(w1.word(), bytes + 4);

    FieldWriter w2;
    w2.put(f.coarseLag[1] & 15, 4);
    w2.put(f.pulseLevels[1], 14);
    w2.put(f.pulseLevels[0], 14);
    storeWord(w2.word(), bytes + 8);
    FieldWriter w3;
    w3.put(f.coarseLag[1] >> 4, 4);
    w3.put(f.pulseLevels[3], 14);
    w3.put(f.pulseLevels[2], 14);
    storeWord(w3.word(), bytes + 12);

    for (int q = 0; q < kSubframes; ++q) {
        FieldWriter wq;
        wq.put((f.coarseLag[0] >> q) & 1, 1);
        wq.put(f.pulsePositions[q], 27);
        wq.put(f.pulseScale[q], 4);
        storeWord(wq.word(), bytes + 16 + 4 * q);
    }
}

uint32_t rankPositions(const int* sortedPositions, int count) {
    // Walk the same table as the decoder: every column skipped before a
    // pulse adds the number of sets that would have had a pulse there.
    uint32_t rank = 0;
    int row = firstRow(count);
    int column = 0;
    for (int t = 0; t < count; ++t, ++row) {
        for (; column < sortedPositions[t]; ++column)
            rank += uint32_t(kPositionCombinations[row][column]);
        ++column;
    }
    return rank;
}

int placePositions(uint32_t rank, int count, int* positions) {
    int row = firstRow(count);
    int placed = 0;
    // While the remaining rank reaches a column's count, that column is skipped and its count
    // subtracted. Otherwise a pulse goes there and the walk moves to the next row, which undoes
    // rankPositions step by step.
    for (int column = 0; column < kHalfPositions && placed < count; ++column) {
        uint32_t skip = uint32_t(kPositionCombinations[row][column]);
        if (rank >= skip) {
            rank -= skip;
        } else {
            positions[placed++] = column;
            ++row;
        }
    }
    // Returns how many positions were placed, at most count.
    return placed;
}

} // namespace truespeech
