// Conversion stages, their buffers and header, over in-memory streams.

#include "audio/ByteStream.h"
#include "audio/UDSACMStream.h"
#include "audio/UDSObject.h"
#include "support/GsmReference.h"
#include "support/WaveFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace wave_formats;

namespace {

// Raw audio of a given format in memory, counting the reads and taking at
// most `acceptLimit` bytes per write.
class MemoryAudio : public TDSStream {
public:
    // The stream format is built from the given wave format. Without bytes, every read returns 0.
    MemoryAudio(const TDSWaveFormat& format, std::vector<uint8_t> bytes = {})
        : FBytes(std::move(bytes)), FFormat(TDSWaveStreamFormat::CreateFromFormat(&format)) {}
    TDSFormat* GetFormat() override { return FFormat.get(); }
    // Every call is counted, including empty ones, so a test can tell whether the stage touched
    // the inner stream. Reads near the end return fewer bytes, and 0 once the bytes are exhausted.
    int32_t Read(const TDSArea& area) override {
        ++Reads;
        const size_t n = std::min<size_t>(area.Size, FBytes.size() - FPos);
        std::copy_n(FBytes.begin() + FPos, n, AreaBytes(area));
        FPos += n;
        return int32_t(n);
    }
    // At most AcceptLimit bytes are taken per call and their count is returned, which simulates a
    // destination that accepts only part of a write.
    int32_t Write(const TDSArea& area) override {
        const uint32_t n = std::min(area.Size, AcceptLimit);
        Written.insert(Written.end(), AreaBytes(area), AreaBytes(area) + n);
        return int32_t(n);
    }

    int Reads = 0;
    // Unlimited by default; a test lowers it to force short writes.
    uint32_t AcceptLimit = UINT32_MAX;
    std::vector<uint8_t> Written;

private:
    std::vector<uint8_t> FBytes;
    size_t FPos = 0;
    std::unique_ptr<TDSWaveStreamFormat> FFormat;
};

// The two sines peak below 12000 together, so the sum stays within the 16-bit range.
std::vector<int16_t> Tone(size_t count) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = int16_t(9000 * std::sin(i * 0.07) + 3000 * std::sin(i * 0.31));
    return s;
}

// Copies the samples byte for byte in the host's memory order.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// Reads `piece` bytes at a time into the growing buffer until a read returns 0 or a negative
// value. A negative result also fails the test. The buffer is trimmed to the bytes actually read.
std::vector<uint8_t> ReadAll(TDSStream& stream, uint32_t piece = 1000) {
    std::vector<uint8_t> all(piece);
    size_t used = 0;
    for (;;) {
        all.resize(used + piece);
        const int32_t n = stream.Read(MakeMemoryArea(all.data() + used, piece));
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        used += size_t(n);
    }
    all.resize(used);
    return all;
}

} // namespace

// The source buffer's content always begins at the chunk start. Consuming moves the remaining
// bytes to the front: after filling 10 bytes and consuming 4, the 6 left start with byte 4. Zero
// counts, consuming more than is held (7 of 6) and filling beyond the 54 free bytes all throw.
TEST(AcmStreamBuffers, SourceBufferKeepsItsContentAtTheStart) {
    TDSACMStreamSourceBuffer buffer(64);
    EXPECT_EQ(buffer.FreeArea().Size, 64u);
    EXPECT_THROW(buffer.Filled(0), EDSError);
    for (uint8_t i = 0; i < 10; ++i)
        AreaBytes(buffer.FreeArea())[i] = i;
    buffer.Filled(10);
    EXPECT_EQ(buffer.Content().Start, buffer.Chunk().Area().Start);
    EXPECT_EQ(buffer.FreeArea().Size, 54u);
    buffer.Consumed(4);
    EXPECT_EQ(buffer.Content().Size, 6u);
    EXPECT_EQ(buffer.Content().Start, buffer.Chunk().Area().Start);
    EXPECT_EQ(AreaBytes(buffer.Content())[0], 4); // the rest moved to the front
    EXPECT_THROW(buffer.Consumed(0), EDSError);
    EXPECT_THROW(buffer.Consumed(7), EDSError);
    EXPECT_THROW(buffer.Filled(59), EDSError); // beyond the chunk
}

// The destination buffer takes a fill only while empty and is read from the front, so its start
// advances. Over-consuming and zero counts are ignored. Content reaching past the 64-byte chunk
// (60 + 8) is rejected with an exception.
TEST(AcmStreamBuffers, DestinationBufferIsFilledOnlyWhenEmptyAndReadFromTheFront) {
    TDSACMStreamDestinationBuffer buffer(64);
    buffer.Filled(5);
    EXPECT_EQ(buffer.Content().Size, 5u);
    buffer.Filled(3); // not empty: ignored
    EXPECT_EQ(buffer.Content().Size, 5u);
    buffer.Consumed(2);
    EXPECT_EQ(buffer.Content().Size, 3u);
    EXPECT_EQ(buffer.Content().Start, buffer.Chunk().Area().Start + 2);
    buffer.Consumed(4); // more than held: ignored
    buffer.Consumed(0);
    EXPECT_EQ(buffer.Content().Size, 3u);
    EXPECT_EQ(buffer.FreeArea().Start, buffer.Chunk().Area().Start + 5);
    EXPECT_THROW(buffer.SetContent(MakeArea(buffer.Chunk().Area().Start + 60, 8)), EDSError);
}

// The same guards apply through the header and stage API. An empty source area throws, and so does
// reading the used length before any conversion. Unpreparing first fails, and a second preparation
// is refused. The source area cannot be reset once prepared, and a length above 1280 throws.
// Converting 700 bytes uses one 640-byte block and gives 65 bytes, while a zero source length
// makes the conversion throw.
TEST(AcmStreamHeaderState, PreparationGuardsItsFields) {
    auto pcm = Pcm(1, 8000, 16);
    auto gsm = Gsm();
    auto stream = TDSACMStream::Open(*pcm, *gsm, true);
    ASSERT_TRUE(stream);
    TDSMemChunk source(1280), destination(130);
    TDSACMStreamHeader header;
    EXPECT_THROW(header.SetSource(MakeEmptyArea()), EDSError);
    EXPECT_THROW(header.GetSourceLengthUsed(), EDSError);
    header.SetSource(source.Area());
    header.SetDestination(destination.Area());
    EXPECT_FALSE(stream->Unprepare(header));
    ASSERT_TRUE(stream->Prepare(header));
    EXPECT_FALSE(stream->Prepare(header));
    EXPECT_THROW(header.SetSource(source.Area()), EDSError);
    EXPECT_THROW(header.SetSourceLength(1281), EDSError);
    header.SetSourceLength(700);
    ASSERT_TRUE(stream->Convert(header));
    EXPECT_EQ(header.GetSourceLengthUsed(), 640u);
    EXPECT_EQ(header.GetDestinationLengthUsed(), 65u);
    header.SetSourceLength(0);
    EXPECT_THROW(stream->Convert(header), EDSError);
    EXPECT_TRUE(stream->Unprepare(header)); // with the lengths of preparation
    EXPECT_FALSE(header.IsPrepared());
}

// Formats are produced by factories, so each test run builds its own pair.
struct BufferCase {
    const char* name;
    std::function<std::unique_ptr<TDSWaveFormat>()> source, destination;
    uint32_t sourceSize, destinationSize;
};

class AcmBufferSizes : public ::testing::TestWithParam<BufferCase> {};

// Buffer sizes are checked on an opened stream built from the same pair of formats.
TEST_P(AcmBufferSizes, HoldTwoBlocksAndAtLeast2048Bytes) {
    const BufferCase& c = GetParam();
    auto source = c.source();
    auto destination = c.destination();
    auto stream = TDSACMStream::Open(*source, *destination, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->SourceBufferSize(*source, *destination), c.sourceSize);
    EXPECT_EQ(stream->DestinationBufferSize(*source, *destination), c.destinationSize);
}

// For widening, 8192 source bytes would make 32768 destination bytes. This is capped at 8192,
// whose source of 2048 bytes is used. Going 16-bit to 8-bit halves 8192 source bytes to 4096.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcmBufferSizes,
    ::testing::Values(
        // 8192 PCM bytes make 845 GSM bytes: raised to 2048, whose source is
        // 31 blocks of 640 bytes.
        BufferCase{"Encode", [] { return Pcm(1, 8000, 16); }, Gsm, 31 * 640, 2048},
        // 8192 GSM bytes would make 81280 PCM bytes: capped at 8192, whose
        // source (12 blocks) is below 2048 and raised.
        BufferCase{"Decode", Gsm, [] { return Pcm(1, 8000, 16); }, 2048, 32 * 640},
        BufferCase{"SampleSize", [] { return Pcm(1, 8000, 16); }, [] { return Pcm(1, 8000, 8); }, 8192, 4096},
        BufferCase{"Widen", [] { return Pcm(1, 8000, 8); }, [] { return Pcm(2, 8000, 16); }, 2048, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcmReadingStage, ReadsConvertWholeBuffersAndTheEndFlushesTheTail) {
    // 12345 samples: 38 whole blocks and a tail of 185 samples.
    const auto tone = Tone(12345);
    auto pcm = Pcm(1, 8000, 16);
    MemoryAudio inner(*pcm, Bytes(tone));
    // The target given is only a tag; the stage fills in the full GSM format, checked below.
    auto stage = TDSACMConversionStream::CreateReading(inner, *TagOnly(49), true);
    ASSERT_TRUE(stage);
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(stage->GetFormat());
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(format->WaveFormat().Equals(*Gsm()));
    // The stage reports no fact value, an unknown position (-1) and refuses to seek.
    EXPECT_FALSE(format->Fact().IsSet());
    EXPECT_EQ(stage->GetPosition(), -1);
    EXPECT_FALSE(stage->Seek(MakeSeek(0, dsFromBeginning)));
    // Reads of 100 bytes cross GSM block boundaries. The whole output must still equal the
    // reference encoding, tail block included.
    EXPECT_EQ(ReadAll(*stage, 100), gsm_reference::Encode(tone));
    uint8_t byte = 0;
    EXPECT_EQ(stage->Read(MakeMemoryArea(&byte, 1)), 0); // stays at the end
}

TEST(AcmReadingStage, EdgesOfReading) {
    auto pcm = Pcm(1, 8000, 16);
    {
        // 50 samples are 100 bytes, well below one 640-byte block.
        MemoryAudio inner(*pcm, Bytes(Tone(50)));
        auto stage = TDSACMConversionStream::CreateReading(inner, *TagOnly(49), true);
        ASSERT_TRUE(stage);
        uint8_t byte = 0;
        // A zero-length read returns 0 without reading the inner stream.
        EXPECT_EQ(stage->Read(MakeMemoryArea(&byte, 0)), 0);
        EXPECT_EQ(inner.Reads, 0);
        // Reading into an area at address 0, or writing to a reading stage, throws.
        EXPECT_THROW(stage->Read(MakeArea(0, 10)), EDSError);
        EXPECT_THROW(stage->Write(MakeMemoryArea(&byte, 1)), EDSError);
        // Less than one block: the second conversion hands it over, padded.
        EXPECT_EQ(ReadAll(*stage).size(), 65u);
    }
    {
        // An inner stream with no bytes gives a stage whose first read returns 0.
        MemoryAudio empty(*pcm);
        auto stage = TDSACMConversionStream::CreateReading(empty, *TagOnly(49), true);
        ASSERT_TRUE(stage);
        uint8_t buffer[16];
        EXPECT_EQ(stage->Read(MakeMemoryArea(buffer, sizeof buffer)), 0);
    }
    {
        MemoryAudio inner(*pcm);
        // Creation returns null when no driver converts the pair: an unknown tag, or PCM at 16000
        // Hz.
        EXPECT_FALSE(TDSACMConversionStream::CreateReading(inner, *TagOnly(85), true));
        EXPECT_FALSE(TDSACMConversionStream::CreateReading(inner, *Pcm(1, 16000, 16), true));
    }
    TMemoryStream memory;
    TDSTStream formatless(memory);
    // This inner stream makes CreateReading throw rather than return null.
    EXPECT_THROW(TDSACMConversionStream::CreateReading(formatless, *TagOnly(49), true), EDSError);
}

// The writing stage reports the PCM format it accepts. Data is held until its source buffer fills
// (40000 samples are 80000 bytes, more than the encode buffer). Leaving the scope destroys the
// stage, which converts and writes the remainder, so the file equals the reference encoding.
TEST(AcmWritingStage, HoldsDataUntilItsBufferFillsAndFlushesAtDestruction) {
    auto pcm = Pcm(1, 8000, 16);
    auto gsm = Gsm();
    MemoryAudio file(*gsm);
    const auto tone = Tone(40000);
    {
        auto stage = TDSACMConversionStream::CreateWriting(*pcm, file, true);
        ASSERT_TRUE(stage);
        auto* format = dynamic_cast<TDSWaveStreamFormat*>(stage->GetFormat());
        ASSERT_NE(format, nullptr);
        EXPECT_TRUE(format->WaveFormat().Equals(*pcm));
        uint8_t byte = 0;
        EXPECT_THROW(stage->Read(MakeMemoryArea(&byte, 1)), EDSError);
        EXPECT_EQ(stage->Write(MakeMemoryArea(tone.data(), 10)), 10);
        EXPECT_TRUE(file.Written.empty());
        const auto rest = Bytes(tone);
        EXPECT_EQ(stage->Write(MakeMemoryArea(rest.data() + 10, uint32_t(rest.size() - 10))),
                  int32_t(rest.size() - 10));
        EXPECT_FALSE(file.Written.empty()); // the source buffer filled up
    }
    EXPECT_EQ(file.Written, gsm_reference::Encode(tone));
}

// Five samples (10 bytes) are less than one block. Nothing reaches the file until destruction,
// which writes one padded block.
TEST(AcmWritingStage, TenBytesReachTheCodecAtDestruction) {
    auto pcm = Pcm(1, 8000, 16);
    auto gsm = Gsm();
    MemoryAudio file(*gsm);
    const auto tone = Tone(5);
    {
        auto stage = TDSACMConversionStream::CreateWriting(*pcm, file, true);
        ASSERT_TRUE(stage);
        EXPECT_EQ(stage->Write(MakeMemoryArea(tone.data(), 10)), 10);
        EXPECT_TRUE(file.Written.empty());
    }
    EXPECT_EQ(file.Written, gsm_reference::Encode(tone));
}

// With the file taking only 64 bytes per write, the encoded output cannot be delivered. The large
// write returns -1, a later 2-byte write also returns -1, and Finish reports failure.
TEST(AcmWritingStage, ADestinationThatTakesTooLittleFailsTheWrite) {
    auto pcm = Pcm(1, 8000, 16);
    auto gsm = Gsm();
    MemoryAudio file(*gsm);
    file.AcceptLimit = 64;
    auto stage = TDSACMConversionStream::CreateWriting(*pcm, file, true);
    ASSERT_TRUE(stage);
    const auto bytes = Bytes(Tone(40000));
    EXPECT_EQ(stage->Write(MakeMemoryArea(bytes.data(), uint32_t(bytes.size()))), -1);
    EXPECT_EQ(stage->Write(MakeMemoryArea(bytes.data(), 2)), -1);
    EXPECT_FALSE(stage->Finish());
}

TEST(AcmResamplingStage, ReleasesTheWholeSignalIncludingTheFilterTail) {
    // 44100 Hz stereo to 8000 Hz mono 8-bit, one stage: the output has
    // exactly the expected number of frames.
    const size_t frames = 44100 * 2 + 17;
    std::vector<int16_t> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = int16_t(8000 * std::sin(i * 2 * M_PI * 300 / 44100));
    auto source = Pcm(2, 44100, 16);
    MemoryAudio inner(*source, Bytes(stereo));
    auto stage = TDSACMConversionStream::CreateReading(inner, *Pcm(1, 8000, 8), true);
    ASSERT_TRUE(stage);
    // Reads of 4096 bytes continue until the stage reports its end.
    const auto out = ReadAll(*stage, 4096);
    EXPECT_EQ(out.size(), size_t(std::llround(frames * 8000.0 / 44100)));
}
