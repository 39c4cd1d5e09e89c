/*
 * Keeps a wave format record as a growable, zero-filled byte buffer together with a flag word that
 * says which fields are known. It also wraps the fact chunk's sample count and an owning list of
 * formats. Setters write basic fields in place and clear the derived flags. IsComplete then fills
 * block align, average rate and cbSize for PCM, and the derived getters, GetData, WriteTo and
 * Equals all go through it. Records read from a stream skip derivation and are marked complete
 * wholesale by MarkComplete.
 */
#include "audio/UDSWaveFormat.h"

#include "audio/UDSACM.h"
#include "audio/UDSObject.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace WaveFormatRecord;

namespace {

// Clamped to the int32_t range because EnsureCapacity takes a signed count, and a wrapped negative
// value would be ignored there.
int32_t LargestCodecRecord() {
    uint32_t size = HDSACM::MaxFormatSize();
    return size > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(size);
}

} // namespace

// ---- TDSWaveFormat ----

TDSWaveFormat::TDSWaveFormat(int32_t capacity) : FRecord(size_t(std::max(capacity, MinCapacity)), uint8_t(0)) {}

std::unique_ptr<TDSPersistent> TDSWaveFormat::CreateEmpty() const { return std::make_unique<TDSWaveFormat>(); }

// A null source forgets every field but keeps the bytes. A wave format is copied byte for byte
// with its flags, after growing to its capacity so that the memcpy fits. Any other source goes to
// the base class. The buffer never shrinks, so bytes past the source's size keep their old values.
void TDSWaveFormat::Assign(const TDSPersistent* source) {
    if (source == nullptr) {
        FFlags = 0;
        return;
    }
    if (auto* format = dynamic_cast<const TDSWaveFormat*>(source)) {
        if (format == this)
            return;
        EnsureCapacity(format->Capacity());
        std::memcpy(FRecord.data(), format->FRecord.data(), format->FRecord.size());
        FFlags = format->FFlags;
        return;
    }
    TDSPersistent::Assign(source);
}

// Grows only: negative counts and counts within the current size change nothing, and new bytes
// start at zero.
void TDSWaveFormat::EnsureCapacity(int32_t n) {
    if (n < 0 || n <= Capacity())
        return;
    FRecord.resize(size_t(n), uint8_t(0));
}

void TDSWaveFormat::EnsureACMCapacity() { EnsureCapacity(LargestCodecRecord()); }

// Completing first lets a PCM caller see filled block align and rate fields; the result is
// ignored, so an incomplete record is still handed out.
uint8_t* TDSWaveFormat::GetData() {
    IsComplete();
    return FRecord.data();
}

// A PCM record is only the fixed fields, whatever its cbSize holds; any other tag adds the cbSize
// count of extra bytes after them.
uint32_t TDSWaveFormat::RecordSize(const uint8_t* record) {
    return Load16(record + OffsetFormatTag) == TagPCM ? HeaderSize : HeaderSize + Load16(record + OffsetExtraSize);
}

uint32_t TDSWaveFormat::CheckedRecordSize() const {
    uint32_t size = RecordSize(FRecord.data());
    if (size > FRecord.size())
        RaiseDSError();
    return size;
}

// Clearing the derived bits makes the next IsComplete recompute them from the new value.
void TDSWaveFormat::SetBasic(uint32_t flag) {
    FFlags |= flag;
    FFlags &= ~uint32_t(dswfDerived);
}

TDSWaveFormat& TDSWaveFormat::SetFormatTag(uint16_t tag) {
    Store16(FRecord.data() + OffsetFormatTag, tag);
    SetBasic(dswfFormatTag);
    return *this;
}

TDSWaveFormat& TDSWaveFormat::SetChannels(uint16_t channels) {
    Store16(FRecord.data() + OffsetChannels, channels);
    SetBasic(dswfChannels);
    return *this;
}

TDSWaveFormat& TDSWaveFormat::SetSamplesPerSec(uint32_t rate) {
    Store32(FRecord.data() + OffsetSamplesPerSec, rate);
    SetBasic(dswfSamplesPerSec);
    return *this;
}

TDSWaveFormat& TDSWaveFormat::SetBitsPerSample(uint16_t bits) {
    Store16(FRecord.data() + OffsetBitsPerSample, bits);
    SetBasic(dswfBitsPerSample);
    return *this;
}

TDSWaveFormat& TDSWaveFormat::InvalidateDerived() {
    FFlags &= ~uint32_t(dswfDerived);
    return *this;
}

void TDSWaveFormat::RequireFlag(uint32_t flag) const {
    if ((FFlags & flag) == 0)
        RaiseDSError();
}

// Each basic getter raises unless its field was set or the whole record was marked complete.
uint16_t TDSWaveFormat::GetFormatTag() const {
    RequireFlag(dswfFormatTag);
    return Field16(OffsetFormatTag);
}

uint16_t TDSWaveFormat::GetChannels() const {
    RequireFlag(dswfChannels);
    return Field16(OffsetChannels);
}

uint32_t TDSWaveFormat::GetSamplesPerSec() const {
    RequireFlag(dswfSamplesPerSec);
    return Field32(OffsetSamplesPerSec);
}

uint16_t TDSWaveFormat::GetBitsPerSample() const {
    RequireFlag(dswfBitsPerSample);
    return Field16(OffsetBitsPerSample);
}

// Derived getters complete a PCM record first, so they raise only when the derived fields cannot
// be filled.
uint32_t TDSWaveFormat::GetAvgBytesPerSec() {
    AssertComplete();
    return Field32(OffsetAvgBytesPerSec);
}

uint16_t TDSWaveFormat::GetBlockAlign() {
    AssertComplete();
    return Field16(OffsetBlockAlign);
}

uint16_t TDSWaveFormat::GetExtraSize() {
    AssertComplete();
    return Field16(OffsetExtraSize);
}

// Raises when cbSize announces more extra bytes than the buffer holds past the fixed fields.
const uint8_t* TDSWaveFormat::GetExtraBytes() {
    AssertComplete();
    if (HeaderSize + Field16(OffsetExtraSize) > FRecord.size())
        RaiseDSError();
    return FRecord.data() + HeaderSize;
}

// Derives only for a PCM tag with all four basic fields known and the record not already complete.
// Example: 2 channels of 16 bits give a block align of 2 * (16 / 8) = 4, and at 44100 samples per
// second an average of 176400 bytes per second; cbSize becomes 0. Sample sizes below 8 bits
// truncate to a block align of 0.
bool TDSWaveFormat::IsComplete() {
    const bool canDerive = (FFlags & dswfFormatTag) != 0 && Field16(OffsetFormatTag) == TagPCM &&
                           (FFlags & dswfComplete) != dswfComplete && (FFlags & dswfBasic) == dswfBasic;
    if (canDerive) {
        uint16_t blockAlign = uint16_t(Field16(OffsetChannels) * (Field16(OffsetBitsPerSample) / 8));
        Store16(FRecord.data() + OffsetBlockAlign, blockAlign);
        Store32(FRecord.data() + OffsetAvgBytesPerSec, uint32_t(blockAlign) * Field32(OffsetSamplesPerSec));
        Store16(FRecord.data() + OffsetExtraSize, 0);
        FFlags |= dswfDerived;
    }
    return (FFlags & dswfComplete) == dswfComplete;
}

void TDSWaveFormat::AssertComplete() {
    if (!IsComplete())
        RaiseDSError();
}

// Example: 1500 ms at 176400 bytes per second gives 1500 * 176400 / 1000 = 264600 bytes; a result
// above the uint32_t range raises.
uint32_t TDSWaveFormat::BytesForMilliseconds(uint32_t ms) {
    // 64-bit, so that long spans of fast formats do not wrap around.
    uint64_t bytes = uint64_t(ms) * GetAvgBytesPerSec() / 1000;
    if (bytes > std::numeric_limits<uint32_t>::max())
        RaiseDSError();
    return uint32_t(bytes);
}

// The flag words must match first, so each field is compared only when both sides know it. The
// derived getters may complete either record along the way. Extra bytes are compared only when the
// shared cbSize is nonzero.
bool TDSWaveFormat::Equals(TDSWaveFormat& other) {
    if (FFlags != other.FFlags)
        return false;
    if ((FFlags & dswfFormatTag) && GetFormatTag() != other.GetFormatTag())
        return false;
    if ((FFlags & dswfChannels) && GetChannels() != other.GetChannels())
        return false;
    if ((FFlags & dswfSamplesPerSec) && GetSamplesPerSec() != other.GetSamplesPerSec())
        return false;
    if ((FFlags & dswfBitsPerSample) && GetBitsPerSample() != other.GetBitsPerSample())
        return false;
    if ((FFlags & dswfAvgBytesPerSec) && GetAvgBytesPerSec() != other.GetAvgBytesPerSec())
        return false;
    if ((FFlags & dswfBlockAlign) && GetBlockAlign() != other.GetBlockAlign())
        return false;
    if (FFlags & dswfExtra) {
        uint16_t extra = GetExtraSize();
        if (extra != other.GetExtraSize())
            return false;
        if (extra != 0 && std::memcmp(GetExtraBytes(), other.GetExtraBytes(), extra) != 0)
            return false;
    }
    return true;
}

// Completion comes first so that a PCM record is written with its derived fields filled.
bool TDSWaveFormat::WriteTo(TStream& stream) {
    AssertComplete();
    uint32_t size = CheckedRecordSize();
    return stream.Write(FRecord.data(), int32_t(size)) == int32_t(size);
}

std::unique_ptr<TDSWaveFormat> TDSWaveFormat::ReadFrom(TStream& stream, uint32_t size) {
    // A "fmt " chunk shorter than the fixed fields, or longer than any record
    // can be, comes from a broken or hostile file: refuse it before reading
    // or allocating.
    if (size < HeaderSize - 2 || size > MaxRecordSize)
        return nullptr;
    auto format = std::make_unique<TDSWaveFormat>();
    // The buffer starts at MinCapacity, so a chunk shorter than that leaves zeros in the bytes it
    // does not cover.
    format->EnsureCapacity(int32_t(size));
    if (stream.Read(format->FRecord.data(), int32_t(size)) != int32_t(size))
        return nullptr;
    // The record must hold the extra bytes that its cbSize announces.
    if (RecordSize(format->FRecord.data()) > format->FRecord.size())
        return nullptr;
    format->MarkComplete();
    return format;
}

// A PCM record's cbSize is forced to 0 to agree with RecordSize; afterwards every flag bit is set,
// so all getters accept the record.
void TDSWaveFormat::MarkComplete() {
    FFlags = dswfFormatTag;
    if (Field16(OffsetFormatTag) == TagPCM)
        Store16(FRecord.data() + OffsetExtraSize, 0);
    FFlags = dswfComplete;
}

// ---- TDSWaveFact ----

std::unique_ptr<TDSPersistent> TDSWaveFact::CreateEmpty() const { return std::make_unique<TDSWaveFact>(); }

// A null source clears the count, which IsSet reads as no fact.
void TDSWaveFact::Assign(const TDSPersistent* source) {
    if (source == nullptr) {
        SampleCount = 0;
        return;
    }
    if (auto* fact = dynamic_cast<const TDSWaveFact*>(source)) {
        SampleCount = fact->SampleCount;
        return;
    }
    TDSPersistent::Assign(source);
}

void TDSWaveFact::AssertSet() const {
    if (!IsSet())
        RaiseDSError();
}

// Raises when the count is 0, so an absent fact is never written; otherwise it writes four bytes
// in one call.
bool TDSWaveFact::WriteTo(TStream& stream) const {
    AssertSet();
    uint8_t bytes[4];
    Store32(bytes, SampleCount);
    return stream.Write(bytes, 4) == 4;
}

// Only the first four bytes of a longer chunk are read; a stored count of 0 gives a fact that
// reports itself unset.
std::unique_ptr<TDSWaveFact> TDSWaveFact::ReadFrom(uint32_t size, TStream& stream) {
    if (size < 4)
        return nullptr;
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return nullptr;
    return std::make_unique<TDSWaveFact>(Load32(bytes));
}

// ---- TDSWaveFormatList ----

TDSWaveFormatList::~TDSWaveFormatList() {
    // Items go from the first to the last.
    for (auto& item : FItems)
        item.reset();
}

// The list owns a separate copy made through Assign, so later changes to format do not reach it.
void TDSWaveFormatList::AddCopy(const TDSWaveFormat& format) {
    auto copy = std::make_unique<TDSWaveFormat>();
    copy->Assign(&format);
    FItems.push_back(std::move(copy));
}

TDSWaveFormat* TDSWaveFormatList::Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }

// Out-of-range indexes give nullptr here, and Delete ignores them.
TDSWaveFormat* TDSWaveFormatList::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[size_t(index)].get();
}

void TDSWaveFormatList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
}
