/*
 * Wraps the codec manager's stream calls and builds conversion stages on them. The header class
 * keeps one raw manager header and remembers its prepared lengths. TDSACMStream owns a manager
 * handle and sizes the buffers, and the two buffer classes track a content area inside a fixed
 * chunk. TDSACMConversionStream combines one of each into a stage over an inner stream. Reading
 * pulls source bytes from the inner stream, converts them and hands out destination bytes. Writing
 * gathers the caller's bytes in the source buffer, converts whenever the buffer is full and writes
 * the result inward, with Finish draining the codec at the end.
 */
#include "audio/UDSACMStream.h"

#include "audio/UDSACMFormat.h"
#include "audio/UDSObject.h"

#include <algorithm>

namespace {

// Each side of a stage aims at this size, while MinimumBufferSize is the floor for both sides.
constexpr uint32_t PreferredBufferSize = 8192;
constexpr uint32_t MinimumBufferSize = 2048;

std::unique_ptr<TDSWaveFormat> CopyFormat(const TDSWaveFormat& format) {
    auto copy = std::make_unique<TDSWaveFormat>();
    copy->Assign(&format);
    return copy;
}

// The wave format on the inner side of a stage.
std::unique_ptr<TDSWaveFormat> InnerWaveFormat(TDSStream& inner) {
    // The inner stream must carry a wave stream format; any other format raises the library
    // exception.
    auto* streamFormat = dynamic_cast<TDSWaveStreamFormat*>(inner.GetFormat());
    if (streamFormat == nullptr)
        RaiseDSError();
    return CopyFormat(streamFormat->WaveFormat());
}

} // namespace

// ---- TDSACMStreamHeader ----

void TDSACMStreamHeader::SetSource(const TDSArea& area) {
    AssertNonEmpty(area);
    // The buffers are fixed while the header is prepared, because the manager checks every later
    // conversion against the lengths it saved at preparation.
    if (IsPrepared())
        RaiseDSError();
    FHeader.pbSrc = AreaBytes(area);
    FHeader.cbSrcLength = area.Size;
}

void TDSACMStreamHeader::SetDestination(const TDSArea& area) {
    AssertNonEmpty(area);
    if (IsPrepared())
        RaiseDSError();
    FHeader.pbDst = AreaBytes(area);
    FHeader.cbDstLength = area.Size;
}

void TDSACMStreamHeader::SetSourceLength(uint32_t n) {
    // Once the header is prepared, the length may shrink but may not exceed the prepared length.
    // This mirrors the check in acmStreamConvert.
    if (IsPrepared() && n > FPreparedSource)
        RaiseDSError();
    FHeader.cbSrcLength = n;
}

uint32_t TDSACMStreamHeader::GetSourceLengthUsed() const {
    if (!IsPrepared())
        RaiseDSError();
    return FHeader.cbSrcLengthUsed;
}

uint32_t TDSACMStreamHeader::GetDestinationLengthUsed() const {
    if (!IsPrepared())
        RaiseDSError();
    return FHeader.cbDstLengthUsed;
}

// Conversions shrink cbSrcLength, and acmStreamUnprepareHeader refuses lengths that differ from
// those at preparation. Unprepare therefore restores these saved values first.
void TDSACMStreamHeader::SavePreparedLengths() {
    FPreparedSource = FHeader.cbSrcLength;
    FPreparedDestination = FHeader.cbDstLength;
}

void TDSACMStreamHeader::RestorePreparedLengths() {
    FHeader.cbSrcLength = FPreparedSource;
    FHeader.cbDstLength = FPreparedDestination;
}

// ---- TDSACMStream ----

TDSACMStream::~TDSACMStream() {
    // A close cannot be reported from here; the manager's close of a valid
    // handle does not fail.
    acmStreamClose(FHandle, 0);
}

std::unique_ptr<TDSACMStream> TDSACMStream::Open(TDSWaveFormat& source, TDSWaveFormat& destination, bool nonRealTime) {
    HACMSTREAM handle = nullptr;
    const uint32_t flags = nonRealTime ? ACM_STREAMOPENF_NONREALTIME : 0;
    if (acmStreamOpen(&handle, nullptr, source.GetData(), destination.GetData(), nullptr, 0, 0, flags) !=
            MMSYSERR_NOERROR ||
        handle == nullptr)
        return nullptr;
    return std::unique_ptr<TDSACMStream>(new TDSACMStream(handle));
}

uint32_t TDSACMStream::DestinationSizeFor(uint32_t sourceBytes) {
    uint32_t size = 0;
    if (acmStreamSize(FHandle, sourceBytes, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        RaiseDSError();
    return size;
}

uint32_t TDSACMStream::SourceSizeFor(uint32_t destinationBytes) {
    uint32_t size = 0;
    if (acmStreamSize(FHandle, destinationBytes, &size, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR)
        RaiseDSError();
    return size;
}

bool TDSACMStream::Prepare(TDSACMStreamHeader& header) {
    // A header that is already prepared is refused here, so its saved lengths survive.
    if (header.IsPrepared() || acmStreamPrepareHeader(FHandle, &header.Raw(), 0) != MMSYSERR_NOERROR)
        return false;
    header.SavePreparedLengths();
    return true;
}

bool TDSACMStream::Unprepare(TDSACMStreamHeader& header) {
    if (!header.IsPrepared())
        return false;
    header.RestorePreparedLengths();
    return acmStreamUnprepareHeader(FHandle, &header.Raw(), 0) == MMSYSERR_NOERROR;
}

// The first pass uses block alignment. If it takes no source, for example 600 bytes against a
// block align of 1024, a second unaligned pass converts the partial block. A block-aligned pass
// that produced output without taking any source raises the library exception.
bool TDSACMStream::Convert(TDSACMStreamHeader& header) {
    if (!header.IsPrepared() || header.Raw().cbSrcLength == 0)
        RaiseDSError();
    if (acmStreamConvert(FHandle, &header.Raw(), ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR)
        return false;
    if (header.Raw().cbSrcLengthUsed != 0)
        return true;
    if (header.Raw().cbDstLengthUsed != 0)
        RaiseDSError();
    return acmStreamConvert(FHandle, &header.Raw(), 0) == MMSYSERR_NOERROR;
}

bool TDSACMStream::ConvertEnd(TDSACMStreamHeader& header) {
    if (!header.IsPrepared())
        RaiseDSError();
    // Per the manager's contract, callers repeat this until a pass produces no bytes.
    return acmStreamConvert(FHandle, &header.Raw(), ACM_STREAMCONVERTF_END) == MMSYSERR_NOERROR;
}

// Starts from 8192 source bytes. If the codec reports, for example, 32768 destination bytes for
// them, the destination is capped at 8192 and the source becomes SourceSizeFor(8192), perhaps
// 2048.
void TDSACMStream::BufferSizes(TDSWaveFormat& source, TDSWaveFormat& destination, uint32_t& src, uint32_t& dst) {
    src = PreferredBufferSize;
    dst = DestinationSizeFor(PreferredBufferSize);
    if (dst > PreferredBufferSize) {
        dst = PreferredBufferSize;
        src = SourceSizeFor(PreferredBufferSize);
    }
    // Each side holds at least two blocks of its format and never fewer than 2048 bytes.
    const uint32_t srcMin = std::max<uint32_t>(2u * source.GetBlockAlign(), MinimumBufferSize);
    const uint32_t dstMin = std::max<uint32_t>(2u * destination.GetBlockAlign(), MinimumBufferSize);
    if (srcMin > src) {
        src = srcMin;
        dst = DestinationSizeFor(srcMin);
    }
    if (dst < dstMin) {
        dst = dstMin;
        // Re-deriving the source from the raised destination could shrink it, so the source's own
        // minimum is reapplied.
        src = std::max(SourceSizeFor(dstMin), srcMin);
    }
}

uint32_t TDSACMStream::SourceBufferSize(TDSWaveFormat& source, TDSWaveFormat& destination) {
    uint32_t src = 0;
    uint32_t dst = 0;
    BufferSizes(source, destination, src, dst);
    return src;
}

uint32_t TDSACMStream::DestinationBufferSize(TDSWaveFormat& source, TDSWaveFormat& destination) {
    uint32_t src = 0;
    uint32_t dst = 0;
    BufferSizes(source, destination, src, dst);
    return dst;
}

// ---- Buffers ----

void TDSACMStreamBuffer::SetContent(const TDSArea& content) {
    // Content must lie inside the chunk. Empty content is accepted as it is.
    if (NonEmpty(content) && !Contains(FChunk.Area(), content))
        RaiseDSError();
    FContent = content;
}

TDSArea TDSACMStreamBuffer::FreeArea() const {
    // Free space is what follows the content up to the chunk's end, or the whole chunk when the
    // content is empty.
    if (!NonEmpty(FContent))
        return FChunk.Area();
    return MakeAreaFromTo(End(FContent), End(FChunk.Area()));
}

void TDSACMStreamSourceBuffer::Filled(int64_t n) {
    if (n <= 0)
        RaiseDSError();
    // Source content always starts at the chunk start, which is where the header's pbSrc points,
    // so filling only extends its size.
    SetContent(MakeArea(Chunk().Area().Start, Content().Size + uint32_t(n)));
}

void TDSACMStreamSourceBuffer::Consumed(int64_t n) {
    if (n <= 0 || n > Content().Size)
        RaiseDSError();
    const uint32_t rest = Content().Size - uint32_t(n);
    // The unconverted rest moves to the chunk front, keeping content at pbSrc. For example, with
    // 5000 bytes held and 4096 consumed, 904 bytes move to the front and the next read appends
    // after them.
    HDSMemory::Move(AreaBytes(Content()) + n, Chunk().Bytes(), rest);
    SetContent(MakeArea(Chunk().Area().Start, rest));
}

void TDSACMStreamDestinationBuffer::Filled(int64_t n) {
    // Each conversion writes at the chunk start, which is pbDst, so content is set there and only
    // while the buffer is empty.
    if (n <= 0 || NonEmpty(Content()))
        return;
    SetContent(MakeArea(Chunk().Area().Start, uint32_t(n)));
}

void TDSACMStreamDestinationBuffer::Consumed(int64_t n) {
    if (n <= 0 || n > Content().Size)
        return;
    // Consuming advances the content's start. Consuming all of it leaves the content empty.
    SetContent(SkipFront(Content(), uint32_t(n)));
}

// ---- TDSACMConversionStream ----

TDSACMConversionStream::TDSACMConversionStream(Direction direction, TDSStream& inner)
    : FDirection(direction), FInner(inner) {}

TDSACMConversionStream::~TDSACMConversionStream() {
    // Destructors report nothing: a failure of the last flush or of the
    // unpreparation leaves nothing to roll back.
    try {
        // FStreamFormat is set only at the end of Create, so a stage that was never fully built is
        // not finished here.
        if (FDirection == dsWriting && FStreamFormat)
            Finish();
        if (FACMStream && FHeader && FHeader->IsPrepared())
            FACMStream->Unprepare(*FHeader);
    } catch (const EDSError&) {
    }
}

std::unique_ptr<TDSACMConversionStream>
TDSACMConversionStream::CreateReading(TDSStream& source, const TDSWaveFormat& target, bool nonRealTime) {
    auto sourceFormat = InnerWaveFormat(source);
    // The target is usually a complete format of the chain: the manager
    // confirms it and fills in any details.
    auto output = HDSACMFormat::AcmSuggest(*sourceFormat, target);
    if (!output)
        return nullptr;
    return Create(dsReading, source, *sourceFormat, *output, nonRealTime);
}

std::unique_ptr<TDSACMConversionStream>
TDSACMConversionStream::CreateWriting(const TDSWaveFormat& sourceFormat, TDSStream& destination, bool nonRealTime) {
    auto input = CopyFormat(sourceFormat);
    auto destinationFormat = InnerWaveFormat(destination);
    return Create(dsWriting, destination, *input, *destinationFormat, nonRealTime);
}

std::unique_ptr<TDSACMConversionStream> TDSACMConversionStream::Create(Direction direction, TDSStream& inner,
                                                                       TDSWaveFormat& source,
                                                                       TDSWaveFormat& destination, bool nonRealTime) {
    // On any failure below, the half-built stage is destroyed. Its destructor then unprepares a
    // prepared header and closes the manager stream.
    std::unique_ptr<TDSACMConversionStream> stage(new TDSACMConversionStream(direction, inner));
    // The stage presents the outer side of its conversion: the converted format when reading, and
    // the format it accepts when writing.
    stage->FFormat = CopyFormat(direction == dsReading ? destination : source);
    stage->FACMStream = TDSACMStream::Open(source, destination, nonRealTime);
    if (!stage->FACMStream)
        return nullptr;
    const uint32_t sourceSize = stage->FACMStream->SourceBufferSize(source, destination);
    const uint32_t destinationSize = stage->FACMStream->DestinationBufferSize(source, destination);
    stage->FSourceBuffer = std::make_unique<TDSACMStreamSourceBuffer>(sourceSize);
    stage->FDestinationBuffer = std::make_unique<TDSACMStreamDestinationBuffer>(destinationSize);
    // A chunk of a different size than requested counts as a failed allocation, and the stage is
    // not built.
    if (stage->FSourceBuffer->Chunk().Size() != sourceSize ||
        stage->FDestinationBuffer->Chunk().Size() != destinationSize)
        return nullptr;
    stage->FHeader = std::make_unique<TDSACMStreamHeader>();
    stage->FHeader->SetSource(stage->FSourceBuffer->Chunk().Area());
    stage->FHeader->SetDestination(stage->FDestinationBuffer->Chunk().Area());
    if (!stage->FACMStream->Prepare(*stage->FHeader))
        return nullptr;
    // This is set last because the destructor uses it as the sign that the stage was completely
    // created.
    stage->FStreamFormat = TDSWaveStreamFormat::CreateFromFormat(stage->FFormat.get());
    return stage;
}

bool TDSACMConversionStream::ConvertBuffer() {
    // The header's source length follows the buffer's content. It stays within the prepared length
    // because the content never exceeds the chunk.
    FHeader->SetSourceLength(FSourceBuffer->Content().Size);
    if (!FACMStream->Convert(*FHeader))
        return false;
    const uint32_t sourceUsed = FHeader->GetSourceLengthUsed();
    const uint32_t destinationUsed = FHeader->GetDestinationLengthUsed();
    if (destinationUsed > FDestinationBuffer->Chunk().Size() || sourceUsed > FSourceBuffer->Chunk().Size())
        RaiseDSError();
    FSourceBuffer->Consumed(sourceUsed);
    FDestinationBuffer->Filled(destinationUsed);
    return true;
}

// One conversion at the end of the data; marks the codec drained once it
// produces nothing more.
bool TDSACMConversionStream::ConvertEndOnce() {
    FHeader->SetSourceLength(FSourceBuffer->Content().Size);
    if (!FACMStream->ConvertEnd(*FHeader))
        return false;
    const uint32_t sourceUsed = FHeader->GetSourceLengthUsed();
    const uint32_t destinationUsed = FHeader->GetDestinationLengthUsed();
    // On the end pass, the source used is checked against the content actually held rather than
    // the chunk, because Consumed raises beyond that.
    if (destinationUsed > FDestinationBuffer->Chunk().Size() || sourceUsed > FSourceBuffer->Content().Size)
        RaiseDSError();
    if (sourceUsed > 0)
        FSourceBuffer->Consumed(sourceUsed);
    FDestinationBuffer->Filled(destinationUsed);
    // One end pass that produces nothing marks the codec drained, and no further end passes are
    // made.
    if (destinationUsed == 0)
        FCodecDrained = true;
    return true;
}

bool TDSACMConversionStream::Refill() {
    // The loop converts until there is output. At the end of the inner stream it switches to end
    // passes until the codec is drained, and then returns with an empty buffer.
    while (!NonEmpty(FDestinationBuffer->Content())) {
        if (FSourceEnded) {
            if (FCodecDrained)
                return true;
            if (!ConvertEndOnce())
                return false;
            continue;
        }
        const int32_t n = FInner.Read(FSourceBuffer->FreeArea());
        if (n < 0)
            return false;
        // A zero-byte read is taken as the end of the inner stream.
        if (n == 0) {
            FSourceEnded = true;
            continue;
        }
        FSourceBuffer->Filled(n);
        // A conversion may take source bytes and give nothing yet (a
        // resampler filling its filter): then the loop reads on.
        if (!ConvertBuffer())
            return false;
    }
    return true;
}

int32_t TDSACMConversionStream::Read(const TDSArea& area) {
    // An area with a null start is refused, as is reading from a writing stage.
    if (FDirection != dsReading || area.Start == 0)
        RaiseDSError();
    uint32_t sum = 0;
    while (sum < area.Size) {
        if (!NonEmpty(FDestinationBuffer->Content())) {
            if (!Refill())
                return -1;
            // Still empty after a refill means the source ended and the codec is drained. The read
            // then returns what it has, which is 0 at the very end.
            if (!NonEmpty(FDestinationBuffer->Content()))
                break;
        }
        const TDSArea& content = FDestinationBuffer->Content();
        const uint32_t n = std::min(content.Size, area.Size - sum);
        HDSMemory::Copy(AreaBytes(content), AreaBytes(area) + sum, n);
        FDestinationBuffer->Consumed(n);
        sum += n;
    }
    return int32_t(sum);
}

bool TDSACMConversionStream::WriteDestination() {
    const TDSArea content = FDestinationBuffer->Content();
    if (!NonEmpty(content))
        return true;
    // A destination that takes fewer bytes than offered would lose them:
    // that is a failure of the stage.
    if (FInner.Write(content) != int32_t(content.Size))
        return false;
    FDestinationBuffer->Consumed(content.Size);
    return true;
}

bool TDSACMConversionStream::ConvertAndFlush() { return ConvertBuffer() && WriteDestination(); }

int32_t TDSACMConversionStream::Write(const TDSArea& area) {
    if (FDirection != dsWriting || area.Start == 0)
        RaiseDSError();
    if (FFailed)
        return -1;
    uint32_t sum = 0;
    while (sum < area.Size) {
        TDSArea free = FSourceBuffer->FreeArea();
        // Only a full source buffer is converted and written inward before more bytes are copied,
        // so up to one buffer of bytes waits until Finish.
        if (free.Size == 0) {
            if (!ConvertAndFlush()) {
                // The failure is sticky: every later Write returns -1 without touching the codec.
                FFailed = true;
                return -1;
            }
            free = FSourceBuffer->FreeArea();
        }
        const uint32_t n = std::min(free.Size, area.Size - sum);
        HDSMemory::Copy(AreaBytes(area) + sum, AreaBytes(free), n);
        FSourceBuffer->Filled(n);
        sum += n;
    }
    return int32_t(sum);
}

bool TDSACMConversionStream::Finish() {
    if (FDirection != dsWriting)
        return true;
    // Runs end passes, each followed by a write, until the codec is drained or a step fails. A
    // second call, such as the destructor's after an explicit Finish, passes straight through.
    while (!FFailed && !FCodecDrained) {
        if (!ConvertEndOnce() || !WriteDestination())
            FFailed = true;
    }
    return !FFailed;
}
