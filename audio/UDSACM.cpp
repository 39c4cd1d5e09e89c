// The in-process codec manager: dispatches the eight operations to the
// installed codec drivers.

#include "audio/UDSACM.h"

#include "audio/UDSObject.h"
#include "audio/acm/CodecDriver.h"
#include "audio/acm/VectorState.h"

#include <algorithm>
#include <memory>

// The handle behind HACMSTREAM. It owns the codec stream that the chosen driver opened, so
// deleting it in acmStreamClose also releases the codec.
struct ACMStream {
    std::unique_ptr<acm::CodecStream> codec;
};

namespace {

// The only bits acmFormatSuggest accepts are these four field restrictions. Any other bit, for
// example 0x1, makes it return MMSYSERR_INVALFLAG.
constexpr uint32_t kSuggestFieldFlags = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                                        ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;

const uint8_t* bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// Preparation is recorded only in the header's own status bits. The stream is not consulted.
bool isPrepared(const ACMSTREAMHEADER* header) { return (header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0; }

} // namespace

// Asks every installed driver for its largest record and keeps the maximum, starting from the
// basic record size, so with no drivers the answer is kFormatHeaderSize. A non-null object and any
// other metric are both rejected as parameters.
uint32_t acmMetrics(void* object, uint32_t metric, void* value) {
    if (object != nullptr || value == nullptr)
        return MMSYSERR_INVALPARAM;
    if (metric != ACM_METRIC_MAX_SIZE_FORMAT)
        return MMSYSERR_INVALPARAM;
    uint32_t largest = acm::kFormatHeaderSize;
    for (const acm::CodecDriver* driver : acm::installedDrivers())
        largest = std::max(largest, driver->maxFormatSize());
    *static_cast<uint32_t*>(value) = largest;
    return MMSYSERR_NOERROR;
}

uint32_t acmFormatSuggest(void* driver, const void* source, void* destination, uint32_t destinationSize,
                          uint32_t flags) {
    // The driver must be null because the manager picks it, and the destination must hold at least
    // the basic record that the template is read from.
    if (driver != nullptr || source == nullptr || destination == nullptr || destinationSize < acm::kFormatHeaderSize)
        return MMSYSERR_INVALPARAM;
    if ((flags & ~kSuggestFieldFlags) != 0)
        return MMSYSERR_INVALFLAG;
    const TWaveFormatRecord src = TWaveFormatRecord::fromBytes(bytes(source));
    // The template's extra bytes are never read: only its basic fields count.
    const TWaveFormatRecord templ = TWaveFormatRecord::fromHeader(bytes(destination));
    // Drivers are asked in installation order. A suggestion that does not fit in destinationSize
    // bytes does not end the search, and the next driver is asked.
    for (const acm::CodecDriver* d : acm::installedDrivers()) {
        const auto suggested = d->suggest(src, templ, flags);
        if (suggested && suggested->toBytes(static_cast<uint8_t*>(destination), destinationSize))
            return MMSYSERR_NOERROR;
    }
    return ACMERR_NOTPOSSIBLE;
}

uint32_t acmStreamOpen(HACMSTREAM* stream, void* driver, const void* source, const void* destination,
                       const void* filter, uintptr_t callback, uintptr_t /*instance*/, uint32_t flags) {
    // Clearing the handle before validating means every failure below leaves the caller with a
    // null handle.
    if (stream == nullptr)
        return MMSYSERR_INVALPARAM;
    *stream = nullptr;
    // Only the manager's own choice of driver is supported, with no filter and no callback.
    if (driver != nullptr || source == nullptr || destination == nullptr || filter != nullptr || callback != 0)
        return MMSYSERR_INVALPARAM;
    if ((flags & ~ACM_STREAMOPENF_NONREALTIME) != 0)
        return MMSYSERR_INVALFLAG;
    const TWaveFormatRecord src = TWaveFormatRecord::fromBytes(bytes(source));
    const TWaveFormatRecord dst = TWaveFormatRecord::fromBytes(bytes(destination));
    // Records with a zero block alignment are refused before any driver is asked.
    if (src.blockAlign == 0 || dst.blockAlign == 0)
        return ACMERR_NOTPOSSIBLE;
    const bool nonRealTime = (flags & ACM_STREAMOPENF_NONREALTIME) != 0;
    // The first driver whose open succeeds owns the new stream.
    for (const acm::CodecDriver* d : acm::installedDrivers()) {
        if (auto codec = d->open(src, dst, nonRealTime)) {
            *stream = new ACMStream{std::move(codec)};
            return MMSYSERR_NOERROR;
        }
    }
    return ACMERR_NOTPOSSIBLE;
}

uint32_t acmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t* output, uint32_t flags) {
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (output == nullptr)
        return MMSYSERR_INVALPARAM;
    // The flags are compared as exact values, not as bits. SOURCE (0) asks for the destination
    // size for input source bytes, and DESTINATION (1) asks the reverse. Any other value is an
    // invalid flag.
    if (flags == ACM_STREAMSIZEF_SOURCE)
        *output = stream->codec->destinationSizeFor(input);
    else if (flags == ACM_STREAMSIZEF_DESTINATION)
        *output = stream->codec->sourceSizeFor(input);
    else
        return MMSYSERR_INVALFLAG;
    // The manager reports that nothing fits as an error, never as 0 bytes.
    return *output == 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

uint32_t acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags) {
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    // Zero-length or missing buffers cannot be prepared, and neither can a header smaller than
    // this manager's structure.
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER) || header->pbSrc == nullptr ||
        header->pbDst == nullptr || header->cbSrcLength == 0 || header->cbDstLength == 0)
        return MMSYSERR_INVALPARAM;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    // Preparing an already prepared header is refused, which keeps the saved lengths from being
    // overwritten.
    if (isPrepared(header))
        return MMSYSERR_INVALPARAM;
    // The lengths at preparation bound every later conversion.
    header->dwReservedDriver[0] = header->cbSrcLength;
    header->dwReservedDriver[1] = header->cbDstLength;
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags) {
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if ((flags & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END)) != 0)
        return MMSYSERR_INVALFLAG;
    if (!isPrepared(header))
        return ACMERR_UNPREPARED;
    // Lengths may shrink below the prepared ones between conversions but may not grow. For
    // example, after preparing with 8192 source bytes, 4096 passes and 9000 is refused.
    if (header->cbSrcLength > header->dwReservedDriver[0] || header->cbDstLength > header->dwReservedDriver[1])
        return MMSYSERR_INVALPARAM;
    // DONE is cleared first, so a conversion that fails leaves the header marked not done.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    acm::ClearUpperVectorState();
    acm::CodecStream::Used used;
    const bool end = (flags & ACM_STREAMCONVERTF_END) != 0;
    // The end flag overrides block alignment, so a trailing partial block is converted as well.
    const bool blockAlign = !end && (flags & ACM_STREAMCONVERTF_BLOCKALIGN) != 0;
    // With an empty source the codec's convert is skipped, and only the end flush below can
    // produce bytes.
    if (header->cbSrcLength > 0 && !stream->codec->convert(header->pbSrc, header->cbSrcLength, header->pbDst,
                                                           header->cbDstLength, blockAlign, used))
        return ACMERR_NOTPOSSIBLE;
    if (end) {
        uint32_t produced = 0;
        // The flush writes after what convert produced, into the space that is left. For example,
        // after 3000 of 8192 bytes it gets the pointer at offset 3000 and 5192 bytes.
        if (!stream->codec->finish(header->pbDst + used.destination, header->cbDstLength - used.destination, produced))
            return ACMERR_NOTPOSSIBLE;
        used.destination += produced;
    }
    header->cbSrcLengthUsed = used.source;
    header->cbDstLengthUsed = used.destination;
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

uint32_t acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags) {
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    if (!isPrepared(header))
        return ACMERR_UNPREPARED;
    // The manager needs the lengths that the header had when prepared.
    if (header->cbSrcLength != header->dwReservedDriver[0] || header->cbDstLength != header->dwReservedDriver[1])
        return MMSYSERR_INVALPARAM;
    // The saved lengths are cleared, so the next prepare records fresh ones.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    header->dwReservedDriver[0] = 0;
    header->dwReservedDriver[1] = 0;
    return MMSYSERR_NOERROR;
}

uint32_t acmStreamClose(HACMSTREAM stream, uint32_t flags) {
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    delete stream;
    return MMSYSERR_NOERROR;
}

// Turns a manager error into the library exception, so callers only ever see a valid size.
uint32_t HDSACM::MaxFormatSize() {
    uint32_t size = 0;
    if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size) != MMSYSERR_NOERROR)
        RaiseDSError();
    return size;
}
