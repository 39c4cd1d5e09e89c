/*
 * Checks the wave format descriptor: which fields count as set, how IsComplete derives the PCM
 * fields, the record size, reading and writing records through a memory stream, and copying,
 * comparing and growing a descriptor. Records are built as byte vectors with TWaveFormatRecord or
 * Store16 at the record's offsets and read back through ReadFrom, so each test feeds the byte
 * layout the way a file would. The fact chunk, the list that owns copies and the stream format
 * that pairs a format with a fact are checked the same way, each against both good and refused
 * input.
 */
#include "audio/ByteStream.h"
#include "audio/UDSWaveFormat.h"
#include "audio/UDSWaveStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace WaveFormatRecord;

TDSWaveFormat& SetPCM(TDSWaveFormat& format, uint16_t channels, uint32_t rate, uint16_t bits) {
    // The setters chain; after these four the tests expect flags 0x0F.
    return format.SetFormatTag(TagPCM).SetChannels(channels).SetSamplesPerSec(rate).SetBitsPerSample(bits);
}

// The tag-49 record as GSM 6.10 writes it: 2 extra bytes, 320 samples per block.
std::vector<uint8_t> Gsm610Record() {
    // 18 fixed bytes plus 2 extra; 1625 bytes per second is 8000 / 320 = 25 blocks per second
    // times 65 bytes per block.
    std::vector<uint8_t> bytes(20);
    TWaveFormatRecord r;
    r.formatTag = TagGSM610;
    r.channels = 1;
    r.samplesPerSec = 8000;
    r.avgBytesPerSec = 1625;
    r.blockAlign = 65;
    r.bitsPerSample = 0;
    r.extra = {0, 0};
    // The two extra bytes hold 320, the samples per block.
    Store16(r.extra.data(), 320);
    r.toBytes(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

std::unique_ptr<TDSWaveFormat> ReadRecord(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    // Reads a record of exactly the vector's size; the result is null when ReadFrom refuses it.
    return TDSWaveFormat::ReadFrom(stream, uint32_t(bytes.size()));
}

TEST(WaveFormat, NewDescriptorIsEmpty) {
    TDSWaveFormat format;
    EXPECT_EQ(format.Flags(), 0u);
    EXPECT_EQ(format.Capacity(), 18);
    EXPECT_FALSE(format.HasAnyField());
    EXPECT_FALSE(format.HasFormatTag());
    EXPECT_THROW(format.GetFormatTag(), EDSError);
    EXPECT_THROW(format.GetChannels(), EDSError);
    EXPECT_THROW(format.GetSamplesPerSec(), EDSError);
    EXPECT_THROW(format.GetBitsPerSample(), EDSError);
    EXPECT_EQ(TDSWaveFormat(4).Capacity(), 18) << "capacity is at least 18";
    EXPECT_EQ(TDSWaveFormat(64).Capacity(), 64);
}

TEST(WaveFormat, TemplateWithOnlyATagIsNotComplete) {
    TDSWaveFormat format;
    format.SetFormatTag(49);
    // Setting the tag alone gives flag 0x01.
    EXPECT_EQ(format.Flags(), 0x01u);
    EXPECT_FALSE(format.IsComplete());
    EXPECT_THROW(format.GetBlockAlign(), EDSError);
    EXPECT_THROW(format.AssertComplete(), EDSError);
    EXPECT_THROW(format.BytesForMilliseconds(3000), EDSError);
    // A non-PCM descriptor is never completed from its basic fields.
    format.SetChannels(1).SetSamplesPerSec(8000).SetBitsPerSample(0);
    EXPECT_FALSE(format.IsComplete());
}

struct PCMCase {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint16_t blockAlign;
    uint32_t bytesPerSec;
};

TEST(WaveFormat, PCMCompletesItsDerivedFields) {
    // Block align is channels times whole bytes per sample and bytes per second is block align
    // times rate, e.g. 2 × 2 = 4 and 4 × 44100 = 176400; 4 bits give 4 / 8 = 0.
    const PCMCase cases[] = {
        {1, 8000, 16, 2, 16000},
        {1, 11025, 8, 1, 11025},
        {2, 44100, 16, 4, 176400},
        {2, 8000, 4, 0, 0}, // bits below 8 give a zero frame
    };
    for (const PCMCase& c : cases) {
        TDSWaveFormat format;
        SetPCM(format, c.channels, c.rate, c.bits);
        EXPECT_EQ(format.Flags(), 0x0Fu);
        // IsComplete fills the derived fields, moving the flags from 0x0F to 0x7F, with extra size
        // 0.
        ASSERT_TRUE(format.IsComplete());
        EXPECT_EQ(format.Flags(), 0x7Fu);
        EXPECT_EQ(format.GetBlockAlign(), c.blockAlign);
        EXPECT_EQ(format.GetAvgBytesPerSec(), c.bytesPerSec);
        EXPECT_EQ(format.GetExtraSize(), 0);
    }
}

TEST(WaveFormat, SettersClearDerivedFieldsWhichAreRecomputed) {
    TDSWaveFormat format;
    SetPCM(format, 1, 11025, 8);
    ASSERT_TRUE(format.IsComplete());
    EXPECT_EQ(format.GetAvgBytesPerSec(), 11025u);
    // A new rate drops the derived flags back to 0x0F, and asking for bytes per second derives it
    // again: 1 × 22050.
    format.SetSamplesPerSec(22050);
    EXPECT_EQ(format.Flags(), 0x0Fu);
    EXPECT_EQ(format.GetAvgBytesPerSec(), 22050u);
    // InvalidateDerived drops the derived flags as well, and BytesForMilliseconds derives them
    // again.
    format.InvalidateDerived();
    EXPECT_EQ(format.Flags(), 0x0Fu);
    EXPECT_EQ(format.BytesForMilliseconds(1000), 22050u);
}

TEST(WaveFormat, BytesForMilliseconds) {
    TDSWaveFormat format;
    SetPCM(format, 1, 8000, 16);
    // At 16000 bytes per second, 3000 ms is 48000 bytes and 1 ms is 16.
    EXPECT_EQ(format.BytesForMilliseconds(3000), 48000u);
    EXPECT_EQ(format.BytesForMilliseconds(1), 16u);
    auto gsm = ReadRecord(Gsm610Record());
    ASSERT_TRUE(gsm);
    // At 1625 bytes per second, 3000 ms is 4875 bytes and 7 ms is 11.375, kept as 11.
    EXPECT_EQ(gsm->BytesForMilliseconds(3000), 4875u);
    EXPECT_EQ(gsm->BytesForMilliseconds(7), 11u) << "rounded down";
}

TEST(WaveFormat, RecordSize) {
    std::vector<uint8_t> pcm(18, 0);
    Store16(pcm.data(), TagPCM);
    Store16(pcm.data() + OffsetExtraSize, 6);
    // PCM's stored cbSize of 6 is ignored and the size stays 18; GSM's cbSize 2 gives 18 + 2 = 20.
    EXPECT_EQ(TDSWaveFormat::RecordSize(pcm.data()), 18u);
    EXPECT_EQ(TDSWaveFormat::RecordSize(Gsm610Record().data()), 20u);
}

TEST(WaveFormat, ReadFromSixteenBytesGivesCbSizeZero) {
    std::vector<uint8_t> bytes(16, 0xEE);
    TWaveFormatRecord r;
    r.formatTag = TagPCM;
    r.channels = 1;
    r.samplesPerSec = 8000;
    r.avgBytesPerSec = 16000;
    r.blockAlign = 2;
    r.bitsPerSample = 16;
    std::vector<uint8_t> full(18);
    r.toBytes(full.data(), uint32_t(full.size()));
    // Only the first 16 bytes, so the record has no cbSize field at all.
    std::copy_n(full.begin(), 16, bytes.begin());
    auto format = ReadRecord(bytes);
    ASSERT_TRUE(format);
    EXPECT_TRUE(format->IsComplete());
    // The descriptor still gets the 18-byte minimum with extra size 0.
    EXPECT_EQ(format->Capacity(), 18);
    EXPECT_EQ(format->GetExtraSize(), 0);
    EXPECT_EQ(format->GetSamplesPerSec(), 8000u);
    EXPECT_EQ(format->GetBlockAlign(), 2);
}

TEST(WaveFormat, ReadFromRefusesShortOrAbsurdRecords) {
    std::vector<uint8_t> gsm = Gsm610Record();
    TMemoryStream shortStream(std::vector<uint8_t>(gsm.begin(), gsm.begin() + 10));
    // The chunk claims 20 bytes but only 10 can be read.
    EXPECT_FALSE(TDSWaveFormat::ReadFrom(shortStream, 20)) << "short read";
    TMemoryStream tiny(gsm);
    EXPECT_FALSE(TDSWaveFormat::ReadFrom(tiny, 14)) << "below the fixed fields";
    EXPECT_EQ(tiny.Position(), 0) << "refused without reading";
    TMemoryStream huge(gsm);
    EXPECT_FALSE(TDSWaveFormat::ReadFrom(huge, 0x7FFFFFF0u));
    EXPECT_EQ(huge.Position(), 0) << "refused without reading or allocating";
    // cbSize announces more extra bytes than the chunk holds
    std::vector<uint8_t> lying = gsm;
    // cbSize 40 would need 18 + 40 bytes from a 20-byte chunk.
    Store16(lying.data() + OffsetExtraSize, 40);
    EXPECT_FALSE(ReadRecord(lying));
    // PCM's cbSize is not used, so a stray one does no harm and is cleared
    std::vector<uint8_t> pcm(18, 0);
    Store16(pcm.data(), TagPCM);
    Store16(pcm.data() + OffsetExtraSize, 40);
    auto format = ReadRecord(pcm);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetExtraSize(), 0);
}

TEST(WaveFormat, WriteToWritesTheRecordSize) {
    auto gsm = ReadRecord(Gsm610Record());
    ASSERT_TRUE(gsm);
    TMemoryStream out;
    // The 20 bytes read in are written back unchanged.
    EXPECT_TRUE(gsm->WriteTo(out));
    EXPECT_EQ(out.Bytes(), Gsm610Record());

    TDSWaveFormat pcm;
    SetPCM(pcm, 1, 8000, 16);
    TMemoryStream pcmOut;
    EXPECT_TRUE(pcm.WriteTo(pcmOut));
    // A PCM descriptor built from setters writes 18 bytes, cbSize included.
    EXPECT_EQ(pcmOut.Bytes().size(), 18u);

    TDSWaveFormat partial;
    partial.SetFormatTag(49);
    TMemoryStream partialOut;
    EXPECT_THROW(partial.WriteTo(partialOut), EDSError);
}

TEST(WaveFormat, ExtraSizeWrittenInPlaceBeyondCapacityRaises) {
    auto gsm = ReadRecord(Gsm610Record());
    ASSERT_TRUE(gsm);
    // GetData gives the record bytes in place, so this raises cbSize to 200, past the 20-byte
    // capacity; WriteTo then raises before any byte is written, and GetExtraBytes raises too.
    Store16(gsm->GetData() + OffsetExtraSize, 200);
    TMemoryStream out;
    EXPECT_THROW(gsm->WriteTo(out), EDSError);
    EXPECT_TRUE(out.Bytes().empty());
    EXPECT_THROW(gsm->GetExtraBytes(), EDSError);
}

TEST(WaveFormat, AssignCopiesCapacityBytesAndFlags) {
    auto gsm = ReadRecord(Gsm610Record());
    ASSERT_TRUE(gsm);
    TDSWaveFormat copy;
    copy.Assign(gsm.get());
    // Assign takes the source's capacity, so the copy grows from 18 to 20.
    EXPECT_EQ(copy.Capacity(), 20);
    EXPECT_EQ(copy.Flags(), 0x7Fu);
    EXPECT_TRUE(copy.Equals(*gsm));
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Flags(), 0u);
    EXPECT_EQ(copy.Capacity(), 20) << "emptying keeps the capacity";

    // The clone is checked by dynamic cast to be a TDSWaveFormat equal to the original.
    auto clone = gsm->Clone();
    auto* cloned = dynamic_cast<TDSWaveFormat*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->Equals(*gsm));

    TDSWaveFact fact;
    // A format cannot take a fact and raises EDSAssignError.
    EXPECT_THROW(copy.Assign(&fact), EDSAssignError);
}

TEST(WaveFormat, EnsureCapacityKeepsTheBytes) {
    auto gsm = ReadRecord(Gsm610Record());
    // Requests at or below the current 20, even negative ones, change nothing; 100 grows it,
    // keeping the first 20 bytes and zeroing the new tail.
    gsm->EnsureCapacity(10);
    EXPECT_EQ(gsm->Capacity(), 20);
    gsm->EnsureCapacity(-5);
    EXPECT_EQ(gsm->Capacity(), 20);
    gsm->EnsureCapacity(100);
    EXPECT_EQ(gsm->Capacity(), 100);
    EXPECT_EQ(std::memcmp(gsm->RecordBytes(), Gsm610Record().data(), 20), 0);
    EXPECT_EQ(gsm->RecordBytes()[99], 0);
    TDSWaveFormat acm;
    acm.EnsureACMCapacity();
    EXPECT_GE(acm.Capacity(), 20) << "room for the GSM 6.10 record at least";
}

TEST(WaveFormat, Equality) {
    TDSWaveFormat a, b;
    SetPCM(a, 1, 8000, 16);
    SetPCM(b, 1, 8000, 16);
    EXPECT_TRUE(a.Equals(b));
    ASSERT_TRUE(a.IsComplete());
    // Completing a sets its flags to 0x7F while b still has 0x0F, so they stay unequal until b is
    // completed too.
    EXPECT_FALSE(a.Equals(b)) << "different flags";
    ASSERT_TRUE(b.IsComplete());
    EXPECT_TRUE(a.Equals(b));
    b.SetChannels(2);
    EXPECT_FALSE(a.Equals(b));

    TDSWaveFormat tag49;
    tag49.SetFormatTag(49);
    auto gsm = ReadRecord(Gsm610Record());
    EXPECT_FALSE(tag49.Equals(*gsm)) << "a template is not a complete format";
    TDSWaveFormat other49;
    other49.SetFormatTag(49);
    EXPECT_TRUE(tag49.Equals(other49));

    std::vector<uint8_t> differentExtra = Gsm610Record();
    // Offset 18 holds the first extra field, the samples per block, changed from 320 to 160.
    Store16(differentExtra.data() + 18, 160);
    auto gsm160 = ReadRecord(differentExtra);
    EXPECT_FALSE(gsm->Equals(*gsm160)) << "the extra bytes count";
    auto gsmAgain = ReadRecord(Gsm610Record());
    EXPECT_TRUE(gsm->Equals(*gsmAgain));
}

TEST(WaveFact, ReadWriteAssign) {
    TMemoryStream three(std::vector<uint8_t>{1, 2, 3, 4});
    // A size under 4 is refused before any byte is read.
    EXPECT_FALSE(TDSWaveFact::ReadFrom(3, three));
    EXPECT_EQ(three.Position(), 0) << "nothing read";
    TMemoryStream shortStream(std::vector<uint8_t>{1, 2});
    EXPECT_FALSE(TDSWaveFact::ReadFrom(4, shortStream));
    TMemoryStream longer(std::vector<uint8_t>{0x40, 0x1F, 0, 0, 9, 9});
    // A 6-byte chunk takes its first 4 bytes, 0x40 0x1F 0 0, as 0x1F40 = 8000 and skips the other
    // 2; writing gives back only those 4.
    auto fact = TDSWaveFact::ReadFrom(6, longer);
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->SampleCount, 8000u);

    TMemoryStream out;
    EXPECT_TRUE(fact->WriteTo(out));
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x40, 0x1F, 0, 0}));

    TDSWaveFact empty;
    // A default fact is unset, so AssertSet and WriteTo raise; Assign copies the count and
    // Assign(nullptr) resets it to 0.
    EXPECT_FALSE(empty.IsSet());
    EXPECT_THROW(empty.AssertSet(), EDSError);
    EXPECT_THROW(empty.WriteTo(out), EDSError);
    empty.Assign(fact.get());
    EXPECT_EQ(empty.SampleCount, 8000u);
    empty.Assign(nullptr);
    EXPECT_EQ(empty.SampleCount, 0u);
}

TEST(WaveFormatList, OwnsCopies) {
    TDSWaveFormatList list;
    EXPECT_EQ(list.Last(), nullptr);
    TDSWaveFormat format;
    SetPCM(format, 1, 8000, 16);
    // AddCopy stores a copy, so changing `format` afterwards leaves item 0 at 8000, and Last is
    // never the caller's object.
    list.AddCopy(format);
    format.SetSamplesPerSec(11025);
    list.AddCopy(format);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->GetSamplesPerSec(), 8000u);
    EXPECT_EQ(list.Last()->GetSamplesPerSec(), 11025u);
    EXPECT_NE(list.Last(), &format);
    list.Delete(1);
    // After Delete(1) one item remains, and deleting the absent index 5 leaves it.
    list.Delete(5);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Last()->GetSamplesPerSec(), 8000u);
}

TEST(WaveStreamFormat, AssignBetweenWaveAndStreamFormats) {
    TDSWaveFormat pcm;
    SetPCM(pcm, 1, 8000, 16);
    TDSWaveStreamFormat streamFormat;
    streamFormat.Fact().SampleCount = 5;
    // Assigning a plain format replaces the wave format (block align 2 here) and empties the fact;
    // a tag-only template is refused.
    streamFormat.Assign(&pcm);
    EXPECT_EQ(streamFormat.Fact().SampleCount, 0u) << "a wave format empties the fact";
    EXPECT_EQ(streamFormat.WaveFormat().GetBlockAlign(), 2);

    TDSWaveFormat partial;
    partial.SetFormatTag(49);
    EXPECT_THROW(streamFormat.Assign(&partial), EDSError);
    EXPECT_THROW(streamFormat.SetWaveFormat(nullptr), EDSError);
    // A null format raises in both the setter and the factory.
    EXPECT_THROW(TDSWaveStreamFormat::CreateFromFormat(nullptr), EDSError);

    TDSWaveFact fact(8000);
    auto made = TDSWaveStreamFormat::CreateFromFormatAndFact(&pcm, &fact);
    EXPECT_EQ(made->Fact().SampleCount, 8000u);
    TDSWaveStreamFormat copy;
    // Assigning a stream format copies both its fact and its wave format.
    copy.Assign(made.get());
    EXPECT_EQ(copy.Fact().SampleCount, 8000u);
    EXPECT_TRUE(copy.WaveFormat().Equals(made->WaveFormat()));

    // A wave format takes the wave format out of a stream format.
    TDSWaveFormat back;
    back.Assign(made.get());
    EXPECT_TRUE(back.Equals(made->WaveFormat()));
    TDSWaveFact factBack;
    // A fact cannot be assigned from a stream format.
    EXPECT_THROW(factBack.Assign(made.get()), EDSAssignError);
}

} // namespace
