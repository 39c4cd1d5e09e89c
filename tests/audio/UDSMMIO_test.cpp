/*
 * Tests TDSMMIO, the RIFF chunk layer, over an in-memory stream wrapped by TDSTStream. It covers
 * the open flags of each mode, the message procedure DSMMIOProc driving an IO proc through open,
 * read, seek, write and close, and creating, descending into, searching and ascending out of
 * chunks. Chunk sizes, data offsets and pad bytes are checked against the written bytes, which are
 * built with test_bytes::Chunk.
 */
#include "audio/ByteStream.h"
#include "audio/UDSMMIO.h"
#include "audio/WaveFormatRecord.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t Code(const char* text) { return TDSMMIO::StringToFourCC(text); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

using test_bytes::Chunk;

// Reads the 32-bit little-endian size field at the given byte offset.
uint32_t SizeAt(const std::vector<uint8_t>& bytes, size_t offset) { return WaveFormatRecord::Load32(&bytes[offset]); }

// Each mode maps to a fixed set of open flags; the test pins those values.
TEST(MMIOModes, OpenFlagsOfEachMode) {
    EXPECT_EQ(TDSMMIOModes({dsmRead}).OpenFlags(), 0x20u);
    EXPECT_EQ(TDSMMIOModes({dsmWrite}).OpenFlags(), 0x1011u);
    EXPECT_EQ(TDSMMIOModes({dsmReadWrite}).OpenFlags(), 0x12u);
}

// Open resets lDiskOffset from 77 to 0, and each read, seek or write leaves it at the new
// position. Seek origins 0, 1 and 2 count from the start, the current position and the end: 4+3
// gives 7, 10-2 gives 8. A seek to -5 fails with -1 and keeps the offset. Writing "ab" and then
// "c" at 2 overwrites bytes 2..4. Close deletes the proc and nulls UserProc, after which messages
// answer 0.
TEST(MMIOProc, AnswersEachMessage) {
    TMemoryStream memory(Bytes("0123456789"));
    TDSTStream stream(memory);
    TDSMMIOInfo info;
    info.UserProc = new TDSMMIOIOProc(stream);
    info.lDiskOffset = 77;
    EXPECT_EQ(DSMMIOProc(info, dsmioOpen, 0, 0), 0);
    EXPECT_EQ(info.lDiskOffset, 0);

    char buffer[4];
    EXPECT_EQ(DSMMIOProc(info, dsmioRead, reinterpret_cast<intptr_t>(buffer), 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(info.lDiskOffset, 4);
    EXPECT_EQ(DSMMIOProc(info, dsmioSeek, 3, 1), 7) << "from the current position";
    EXPECT_EQ(DSMMIOProc(info, dsmioSeek, -2, 2), 8) << "from the end";
    EXPECT_EQ(info.lDiskOffset, 8);
    EXPECT_EQ(DSMMIOProc(info, dsmioSeek, 2, 0), 2) << "from the start";
    EXPECT_EQ(DSMMIOProc(info, dsmioSeek, -5, 0), -1);
    EXPECT_EQ(info.lDiskOffset, 2) << "a failed seek keeps the offset";
    EXPECT_EQ(DSMMIOProc(info, dsmioSeek, 0, 9), 0) << "unknown origin";
    EXPECT_EQ(DSMMIOProc(info, dsmioWrite, reinterpret_cast<intptr_t>("ab"), 2), 2);
    EXPECT_EQ(DSMMIOProc(info, dsmioWriteFlush, reinterpret_cast<intptr_t>("c"), 1), 1);
    EXPECT_EQ(info.lDiskOffset, 5);
    EXPECT_EQ(memory.Bytes(), Bytes("01abc56789"));
    EXPECT_EQ(DSMMIOProc(info, 99, 0, 0), 0);

    EXPECT_EQ(DSMMIOProc(info, dsmioClose, 0, 0), 0);
    EXPECT_EQ(info.UserProc, nullptr);
    EXPECT_EQ(DSMMIOProc(info, dsmioRead, reinterpret_cast<intptr_t>(buffer), 4), 0) << "a closed handle answers 0";
}

// Members are destroyed in reverse order, so at the end of a test mmio goes before the stream and
// memory it reads.
class MMIOOnMemory : public testing::Test {
protected:
    void Open(const std::string& content = std::string()) {
        memory = std::make_unique<TMemoryStream>(Bytes(content));
        stream = std::make_unique<TDSTStream>(*memory);
        mmio = TDSMMIO::OpenStream(*stream, {dsmReadWrite});
        ASSERT_TRUE(mmio);
    }
    std::unique_ptr<TMemoryStream> memory;
    std::unique_ptr<TDSTStream> stream;
    std::unique_ptr<TDSMMIO> mmio;
};

// CreateRiff puts the data offset at 8, just after the ID and size, because the form type belongs
// to the data. The child inherits the form type, and its data begins at 12+8=20. Three bytes end
// at 23, and Ascend pads to 24. The second chunk ends at 24+8+2=34, so the RIFF size is 34-8=26.
TEST_F(MMIOOnMemory, CreatedChunksSettleSizesAndPadBytes) {
    Open();
    auto riff = mmio->CreateRiff(Code("WAVE"));
    EXPECT_EQ(riff->dwDataOffset, 8u);
    EXPECT_TRUE(riff->dwFlags & dsmChunkCreated);
    auto odd = mmio->CreateChunk(*riff, Code("abcd"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->fccType, Code("WAVE"));
    EXPECT_EQ(odd->dwDataOffset, 20u);
    mmio->Write(MakeMemoryArea("xyz", 3));
    EXPECT_TRUE(mmio->Ascend(std::move(odd)));
    EXPECT_EQ(mmio->Seek(MakeSeek(0, dsFromCurrent)), 24) << "after the pad byte";
    auto even = mmio->CreateChunk(*riff, Code("efgh"));
    mmio->Write(MakeMemoryArea("12", 2));
    EXPECT_TRUE(mmio->Ascend(std::move(even)));
    EXPECT_TRUE(mmio->Ascend(std::move(riff)));

    // Both the expected bytes and the size check count the pad byte after "xyz".
    const std::string expected =
        "RIFF" + std::string("\x1A\0\0\0", 4) + "WAVE" + Chunk("abcd", "xyz") + Chunk("efgh", "12");
    EXPECT_EQ(memory->Bytes(), Bytes(expected));
    EXPECT_EQ(SizeAt(memory->Bytes(), 4), memory->Bytes().size() - 8) << "the RIFF size includes the pad";
}

// 65 data bytes get one pad byte, giving 12+8+66=86 bytes. The data chunk's size field at offset
// 16 stays 65 without the pad, while the RIFF size, 78, includes it.
TEST_F(MMIOOnMemory, RiffEndingInAnOddChunkCountsItsPad) {
    Open();
    auto riff = mmio->CreateRiff(Code("WAVE"));
    auto data = mmio->CreateChunk(*riff, Code("data"));
    std::string block(65, 'g');
    mmio->Write(MakeMemoryArea(block.data(), 65));
    ASSERT_TRUE(mmio->Ascend(std::move(data)));
    ASSERT_TRUE(mmio->Ascend(std::move(riff)));
    const auto& bytes = memory->Bytes();
    ASSERT_EQ(bytes.size(), 12u + 8 + 66);
    EXPECT_EQ(SizeAt(bytes, 16), 65u);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(SizeAt(bytes, 4), bytes.size() - 8);
}

// The chunks take 8+3+1=12 ("odd " with its pad), 14 (LIST) and 14 (data with its pad) bytes. The
// data header therefore sits at 12+12+14=38 with data at 46, and ascending lands after data and
// pad at 52.
TEST_F(MMIOOnMemory, FindChunkSkipsOddChunksAndAscendsToTheEvenEnd) {
    Open("RIFF" + std::string("\0\0\0\0", 4) + "WAVE" + Chunk("odd ", "abc") + Chunk("LIST", "INFOxx") +
         Chunk("data", "12345") + Chunk("tail", "z"));
    // The RIFF size is patched to the real length.
    WaveFormatRecord::Store32(&memory->Bytes()[4], uint32_t(memory->Bytes().size() - 8));
    auto riff = mmio->DescendRiff(Code("WAVE"));
    ASSERT_TRUE(riff);
    EXPECT_EQ(riff->dwDataOffset, 8u);
    EXPECT_EQ(riff->cksize, memory->Bytes().size() - 8);
    EXPECT_EQ(mmio->Seek(MakeSeek(0, dsFromCurrent)), 12) << "entered after the form type";

    auto data = mmio->FindChunk(*riff, Code("data"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->cksize, 5u);
    EXPECT_EQ(data->dwDataOffset, 12u + 12 + 14 + 8);
    EXPECT_EQ(data->DataArea().Start, data->dwDataOffset);
    EXPECT_TRUE(mmio->Ascend(std::move(data)));
    EXPECT_EQ(mmio->Seek(MakeSeek(0, dsFromCurrent)), 12 + 12 + 14 + 14);

    // After ascending out of the last chunk the position is the RIFF end. The failed search for
    // "none" returns there.
    auto tail = mmio->FindChunk(*riff, Code("tail"));
    ASSERT_TRUE(tail);
    mmio->Ascend(std::move(tail));
    const int32_t atEnd = mmio->Seek(MakeSeek(0, dsFromCurrent));
    EXPECT_FALSE(mmio->FindChunk(*riff, Code("none")));
    EXPECT_EQ(mmio->Seek(MakeSeek(0, dsFromCurrent)), atEnd) << "a failed search goes back";
}

TEST_F(MMIOOnMemory, SearchStopsAtTheParentsEnd) {
    // The RIFF chunk claims 4 bytes: only its form type. The chunk behind it
    // lies outside and is not found.
    Open("RIFF" + std::string("\x04\0\0\0", 4) + "WAVE" + Chunk("data", "12"));
    auto riff = mmio->DescendRiff(Code("WAVE"));
    ASSERT_TRUE(riff);
    EXPECT_FALSE(mmio->FindChunk(*riff, Code("data")));
    // 12 is just past the form type, where the failed search began.
    EXPECT_EQ(mmio->Seek(MakeSeek(0, dsFromCurrent)), 12);
}

// The first RIFF holds only its form "AVI ", so it is skipped as 12 bytes, and the second RIFF's
// data begins at 12+8=20. A "RIFX" ID is not taken as RIFF.
TEST_F(MMIOOnMemory, DescendRiffNeedsTheFormType) {
    Open("RIFF" + std::string("\x04\0\0\0", 4) + "AVI " + "RIFF" + std::string("\x04\0\0\0", 4) + "WAVE");
    auto riff = mmio->DescendRiff(Code("WAVE"));
    ASSERT_TRUE(riff);
    EXPECT_EQ(riff->dwDataOffset, 20u) << "the first RIFF is of another form";
    EXPECT_EQ(riff->fccType, Code("WAVE"));

    Open("RIFX" + std::string("\x04\0\0\0", 4) + "WAVE");
    EXPECT_FALSE(mmio->DescendRiff(Code("WAVE")));
}

// An absolute -1 or an unknown origin raises. Read returns what is available, 3 of 8 bytes and
// then 0. Seek returns the new position, 3-1=2.
TEST_F(MMIOOnMemory, ReadWriteSeekRaiseOnFailure) {
    Open("abc");
    EXPECT_THROW(mmio->Seek(MakeSeek(-1, dsFromBeginning)), EDSError);
    EXPECT_THROW(mmio->Seek(MakeSeek(0, TDSSeekOrigin(5))), EDSError);
    char buffer[8];
    EXPECT_EQ(mmio->Read(MakeMemoryArea(buffer, 8)), 3);
    EXPECT_EQ(mmio->Read(MakeMemoryArea(buffer, 8)), 0);
    EXPECT_EQ(mmio->Seek(MakeSeek(-1, dsFromEnd)), 2);
}

// A missing file gives an empty result, not an exception. The expected codes pin the byte order in
// which the four characters are packed, and letters are packed as given.
TEST(MMIOFile, OpenMissingFileGivesNothingAndStringToFourCC) {
    EXPECT_FALSE(TDSMMIO::Open("/nonexistent/folder/x.wav", {dsmRead}));
    EXPECT_FALSE(TDSMMIOStream::OpenFile("/nonexistent/folder/x.wav", {dsmWrite}));
    EXPECT_EQ(TDSMMIO::StringToFourCC("fmt "), 0x20746D66u);
    EXPECT_EQ(TDSMMIO::StringToFourCC("WAVE"), 0x45564157u);
    EXPECT_NE(TDSMMIO::StringToFourCC("wave"), TDSMMIO::StringToFourCC("WAVE")) << "no case change";
}

} // namespace
