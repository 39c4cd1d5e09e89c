#pragma once
// The codec drivers behind our in-process audio compression manager
// (audio/UDSACM.h). The manager never names a driver: for a suggestion or a
// stream it asks the installed drivers in turn (audio/acm/Drivers.cpp) and
// takes the first one that accepts the formats.
//
// Writing a driver:
//  - Derive from acm::CodecDriver and implement the four operations below.
//  - `suggest` is the rule by which the driver completes a template for a
//    given source. Document that rule in a comment on your implementation.
//    It must honour every field named in `restrict` (the template's value is
//    the only acceptable one), choose every other field itself, and return
//    nothing when no format of this driver fits.
//  - `open` returns a conversion for one pair of complete formats, or
//    nothing when the driver does not convert that pair.
//  - Add one line to the list in audio/acm/Drivers.cpp.
//
// Formats are passed as TWaveFormatRecord (audio/WaveFormatRecord.h), the
// decoded form of the standard wave format record.

#include "audio/WaveFormatRecord.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace acm {

constexpr uint16_t kTagPcm = WaveFormatRecord::TagPCM;
constexpr uint16_t kTagTrueSpeech = WaveFormatRecord::TagTrueSpeech;
constexpr uint16_t kTagGsm610 = WaveFormatRecord::TagGSM610;

// Size of the fixed part of the record, cbSize included.
constexpr uint32_t kFormatHeaderSize = WaveFormatRecord::HeaderSize;

// The suggestion restrictions, one bit per template field whose value is
// fixed (the same bits as the codec manager's suggestion flags).
enum Restrict : uint32_t {
    kRestrictTag = 0x10000,
    kRestrictChannels = 0x20000,
    kRestrictSamplesPerSec = 0x40000,
    kRestrictBitsPerSample = 0x80000,
};

// True when `value` is acceptable for a field whose restriction bit is
// `bit`: either the field is free or it equals the template's value.
template <typename T>
bool honours(uint32_t restrict, uint32_t bit, T templateValue, T value) {
    return (restrict & bit) == 0 || templateValue == value;
}

// One open conversion from a source format to a destination format. It keeps
// its codec state from one conversion to the next, so consecutive blocks of
// one stream join without a seam.
class CodecStream {
public:
    virtual ~CodecStream() = default;

    // Destination bytes that `sourceBytes` bytes of source may produce
    // (an upper bound; rounded up to whole destination blocks).
    virtual uint32_t destinationSizeFor(uint32_t sourceBytes) const = 0;
    // Source bytes whose conversion fits into `destinationBytes` bytes
    // (rounded down to whole source blocks).
    virtual uint32_t sourceSizeFor(uint32_t destinationBytes) const = 0;

    struct Used {
        uint32_t source = 0;      // source bytes taken
        uint32_t destination = 0; // destination bytes produced
    };
    // Converts from `source` into `destination`, never writing more than
    // destinationLength bytes. With blockAlign, only whole source blocks are
    // taken; without it a remainder shorter than one block is converted too
    // (a codec pads it to a whole block). Returns false on a codec failure.
    virtual bool convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t destinationLength,
                         bool blockAlign, Used& used) = 0;

    // Called at the end of the data, after the last conversion: writes what
    // the codec still holds (a resampler's filter tail, for example) into
    // `destination`, at most destinationLength bytes, and reports the count
    // in `produced`. Called again while it produces bytes. Codecs that hold
    // nothing back keep this default.
    virtual bool finish(uint8_t* /*destination*/, uint32_t /*destinationLength*/, uint32_t& produced) {
        produced = 0;
        return true;
    }
};

class CodecDriver {
public:
    virtual ~CodecDriver() = default;

    // Short name, for diagnostics.
    virtual const char* name() const = 0;

    // The largest record (18 + cbSize) of any format of this driver.
    virtual uint32_t maxFormatSize() const = 0;

    // Completes `templ` for `source` (see the rule in the header comment).
    virtual std::optional<TWaveFormatRecord> suggest(const TWaveFormatRecord& source, const TWaveFormatRecord& templ,
                                                     uint32_t restrict) const = 0;

    // Opens a conversion between two complete formats, or nothing.
    virtual std::unique_ptr<CodecStream> open(const TWaveFormatRecord& source, const TWaveFormatRecord& destination,
                                              bool nonRealTime) const = 0;
};

// The installed drivers, in the order in which the manager asks them.
const std::vector<const CodecDriver*>& installedDrivers();

// Adds a driver behind the installed ones (once). Call it before the first
// use of the codec manager: the list is not guarded against other threads.
void installDriver(const CodecDriver& driver);

} // namespace acm
