/*
 * Checks the stream that reads and writes RIFF WAVE files. Headers are built in memory from
 * chunks, opened through a memory stream, and judged by whether they open, give null or raise, by
 * the sample count and by what reading to the end returns. Writing also goes to memory, and the
 * tests compare exact bytes: the 18-byte PCM record, the optional fact chunk, pad bytes and the
 * sizes set by Finish. A fixture with a temporary folder then writes real files for ffmpeg and sox
 * to decode, reads files those tools made, and covers GSM 6.10 through libgsm, a TrueSpeech
 * header, missing files and a size-limited disk. Last, the fuzz corpus and regression inputs from
 * the source tree are read.
 */
#include "audio/ByteStream.h"
#include "audio/UDSWaveStream.h"
#include "audio/WaveFormatRecord.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LittleEndianBytes.h"

#include <gsm/gsm.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace WaveFormatRecord;

// ---- building files ----

using test_bytes::Chunk;
using test_bytes::Le16;
using test_bytes::Le32;

std::string Riff(const std::string& body, int64_t declaredSize = -1, const std::string& form = "WAVE") {
    const std::string content = form + body;
    // The size is the form type plus body unless declaredSize overrides it, so "WAVE" plus a
    // 24-byte fmt chunk gives 28.
    return "RIFF" + Le32(declaredSize < 0 ? uint32_t(content.size()) : uint32_t(declaredSize)) + content;
}

// A PCM "fmt " record of 16 bytes (no cbSize) or 18.
std::string PCMFmt(uint16_t channels, uint32_t rate, uint16_t bits, bool withExtraSize = false) {
    // Block align is channels times whole bytes per sample, so 4 bits or 0 channels give 0; the
    // byte rate is rate times that.
    const uint16_t align = uint16_t(channels * (bits / 8));
    std::string out = Le16(TagPCM) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
    if (withExtraSize)
        out += Le16(0);
    return out;
}

std::string Gsm610Fmt() {
    // The GSM 6.10 record as a string: 18 fixed bytes, cbSize 2 and 320 samples per block, 20
    // bytes in all.
    return Le16(TagGSM610) + Le16(1) + Le32(8000) + Le32(1625) + Le16(65) + Le16(0) + Le16(2) + Le16(320);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<int16_t> TestSamples(size_t n) {
    // A sine of amplitude 8000 plus noise from -1000 to 1000 from a linear congruential sequence
    // with a fixed start, so every run writes the same samples.
    std::vector<int16_t> samples(n);
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        samples[i] = int16_t(std::lround(8000 * std::sin(double(i) * 0.07)) + int16_t((state >> 16) % 2001) - 1000);
    }
    return samples;
}

std::string SampleBytes(const std::vector<int16_t>& samples) {
    // Each sample as 2 little-endian bytes, the layout of 16-bit PCM data.
    std::string out;
    for (int16_t s : samples)
        out += Le16(uint16_t(s));
    return out;
}

// ---- reading from memory ----

struct OpenedWave {
    // Members are destroyed in reverse order, so the wave stream goes before the stream and memory
    // it reads from.
    std::unique_ptr<TMemoryStream> memory;
    std::unique_ptr<TDSTStream> stream;
    std::unique_ptr<TDSMMIOWaveStream> wave;
};

OpenedWave OpenMemory(const std::string& file) {
    OpenedWave w;
    w.memory = std::make_unique<TMemoryStream>(Bytes(file));
    w.stream = std::make_unique<TDSTStream>(*w.memory);
    // OpenForReading gives null when it refuses the header; the null is kept for the test to
    // check.
    w.wave = TDSMMIOWaveStream::OpenForReading(*w.stream);
    return w;
}

std::string ReadAll(TDSStream& stream) {
    std::string out;
    char buffer[8192];
    for (;;) {
        // Reads 8192 bytes at a time until a call returns 0 or less.
        int32_t n = stream.Read(MakeMemoryArea(buffer, sizeof buffer));
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
    }
    return out;
}

TDSWaveStreamFormat& FormatOf(TDSStream& stream) {
    // Throws to stop the test if the stream has no wave stream format.
    auto* format = dynamic_cast<TDSWaveStreamFormat*>(stream.GetFormat());
    if (format == nullptr)
        throw std::runtime_error("no stream format");
    return *format;
}

// Nothing: opening returns null without raising; Opens: a stream with a complete format; Raises:
// EDSError.
enum class Outcome { Nothing, Opens, Raises };

struct ReadCase {
    const char* name;
    std::string file;
    Outcome outcome;
    uint32_t sampleCount; // when it opens
    std::string data;     // what reading to the end gives
};

TEST(WaveReader, HeadersOfAllKinds) {
    // 16000 bytes of mono 16-bit PCM, 8000 samples when no fact says otherwise.
    const std::string pcm16000(16000, '\x11');
    // 8 + 16 = 24 bytes, so "WAVE" plus this chunk is 28, more than the 20 declared in "RIFF size
    // too small".
    const std::string fmt16 = Chunk("fmt ", PCMFmt(1, 8000, 16));
    const std::string fmt18 = Chunk("fmt ", PCMFmt(1, 8000, 16, true));
    const std::string list = Chunk("LIST", "INFOISFT" + Le32(3) + "abc");
    // Without a fact the count is data bytes over block align: 16000 / 2 = 8000, 5 / 2 = 2 for
    // stereo 8-bit, 0xFFFFFFFF / 2 = 0x7FFFFFFF and 0x7FFFFF00 / 2 = 0x3FFFFF80 even though only 4
    // data bytes exist; with a fact its value wins, and GSM without one gets 0. "truncated in fmt"
    // keeps 12 + 8 header bytes and 5 record bytes.
    const ReadCase cases[] = {
        {"PCM without fact", Riff(fmt16 + Chunk("data", pcm16000)), Outcome::Opens, 8000, pcm16000},
        {"fmt of 18 bytes", Riff(fmt18 + Chunk("data", "abcd")), Outcome::Opens, 2, "abcd"},
        {"LIST before data", Riff(fmt16 + list + Chunk("data", "abcd")), Outcome::Opens, 2, "abcd"},
        {"fact between fmt and data", Riff(fmt16 + Chunk("fact", Le32(77)) + Chunk("data", "ab")), Outcome::Opens, 77,
         "ab"},
        {"odd chunk before data", Riff(fmt16 + Chunk("junk", "xyz") + Chunk("data", "abcd")), Outcome::Opens, 2,
         "abcd"},
        {"stereo 8-bit odd data", Riff(Chunk("fmt ", PCMFmt(2, 8000, 8)) + Chunk("data", "abcde")), Outcome::Opens, 2,
         "abcde"},
        {"GSM with fact", Riff(Chunk("fmt ", Gsm610Fmt()) + Chunk("fact", Le32(320)) + Chunk("data", "g")),
         Outcome::Opens, 320, "g"},
        {"GSM without fact", Riff(Chunk("fmt ", Gsm610Fmt()) + Chunk("data", "gg")), Outcome::Opens, 0, "gg"},
        {"data before fmt", Riff(Chunk("data", "abcd") + fmt16), Outcome::Nothing, 0, ""},
        {"fact behind data", Riff(fmt16 + Chunk("data", "abcd") + Chunk("fact", Le32(2))), Outcome::Nothing, 0, ""},
        {"no data", Riff(fmt16), Outcome::Nothing, 0, ""},
        {"no fmt", Riff(Chunk("data", "abcd")), Outcome::Nothing, 0, ""},
        {"other form type", Riff(fmt16 + Chunk("data", "abcd"), -1, "AVI "), Outcome::Nothing, 0, ""},
        {"empty file", "", Outcome::Nothing, 0, ""},
        {"truncated RIFF header", "RIFF\x10\0", Outcome::Nothing, 0, ""},
        {"truncated in fmt", Riff(fmt16).substr(0, 25), Outcome::Nothing, 0, ""},
        // no record is read, and leaving the chunk fails: its end lies beyond any offset
        {"fmt of absurd size", Riff(Chunk("fmt ", PCMFmt(1, 8000, 16), 0xFFFFFFF0) + Chunk("data", "ab")),
         Outcome::Raises, 0, ""},
        {"fmt larger than the file", Riff(Chunk("fmt ", PCMFmt(1, 8000, 16), 60000)), Outcome::Nothing, 0, ""},
        {"fmt of 10 bytes", Riff(Chunk("fmt ", PCMFmt(1, 8000, 16).substr(0, 10)) + Chunk("data", "ab")),
         Outcome::Nothing, 0, ""},
        {"cbSize beyond the fmt chunk", Riff(Chunk("fmt ", Gsm610Fmt().substr(0, 18)) + Chunk("data", "ab")),
         Outcome::Nothing, 0, ""},
        {"data size past the end", Riff(fmt16 + Chunk("data", "abcd", 0x7FFFFF00)), Outcome::Opens, 0x3FFFFF80, "abcd"},
        {"data size of 4 GB", Riff(fmt16 + Chunk("data", "abcd", 0xFFFFFFFF)), Outcome::Opens, 0x7FFFFFFF, "abcd"},
        {"chunk size past the end before data", Riff(fmt16 + Chunk("junk", "x", 0x7FFFFFF0) + Chunk("data", "ab")),
         Outcome::Nothing, 0, ""},
        {"RIFF size too small", Riff(fmt16 + Chunk("data", "abcd"), 20), Outcome::Nothing, 0, ""},
        {"RIFF size too large", Riff(fmt16 + Chunk("data", "abcd"), 0xFFFFFFFF), Outcome::Opens, 2, "abcd"},
        {"RIFF size zero", Riff(fmt16 + Chunk("data", "abcd"), 0), Outcome::Nothing, 0, ""},
        {"PCM of zero frame size", Riff(Chunk("fmt ", PCMFmt(0, 8000, 16)) + Chunk("data", "ab")), Outcome::Raises, 0,
         ""},
        {"PCM of 4 bits", Riff(Chunk("fmt ", PCMFmt(1, 8000, 4)) + Chunk("data", "ab")), Outcome::Raises, 0, ""},
        {"zero frame size with fact",
         Riff(Chunk("fmt ", PCMFmt(1, 8000, 4)) + Chunk("fact", Le32(4)) + Chunk("data", "ab")), Outcome::Opens, 4,
         "ab"},
        {"short fact", Riff(fmt16 + Chunk("fact", "ab") + Chunk("data", "abcd")), Outcome::Opens, 2, "abcd"},
    };
    // Raises cases must throw from OpenMemory; the others must not, and Nothing cases give null.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.outcome == Outcome::Raises) {
            EXPECT_THROW(OpenMemory(c.file), EDSError);
            continue;
        }
        OpenedWave w;
        ASSERT_NO_THROW(w = OpenMemory(c.file));
        if (c.outcome == Outcome::Nothing) {
            EXPECT_FALSE(w.wave);
            continue;
        }
        ASSERT_TRUE(w.wave);
        TDSWaveStreamFormat& format = FormatOf(*w.wave);
        EXPECT_TRUE(format.WaveFormat().IsComplete());
        EXPECT_EQ(format.Fact().SampleCount, c.sampleCount);
        // A freshly opened stream stands at position 0 of the data.
        EXPECT_EQ(w.wave->GetPosition(), 0);
        EXPECT_EQ(ReadAll(*w.wave), c.data);
    }
}

TEST(WaveReader, SixteenByteFmtReadsWithCbSizeZero) {
    OpenedWave w = OpenMemory(Riff(Chunk("fmt ", PCMFmt(1, 8000, 16)) + Chunk("data", "ab")));
    ASSERT_TRUE(w.wave);
    TDSWaveFormat& format = FormatOf(*w.wave).WaveFormat();
    EXPECT_EQ(format.GetExtraSize(), 0);
    EXPECT_EQ(format.GetBlockAlign(), 2);
    EXPECT_EQ(format.GetAvgBytesPerSec(), 16000u);
    EXPECT_EQ(format.Capacity(), 18);
}

TEST(WaveReader, ReadingStopsAtTheEndOfData) {
    OpenedWave w = OpenMemory(
        Riff(Chunk("fmt ", PCMFmt(1, 8000, 8)) + Chunk("data", "0123456789") + Chunk("LIST", std::string(100, 'L'))));
    ASSERT_TRUE(w.wave);
    char buffer[64];
    // Reads stop at the 10 data bytes, so the LIST chunk after them is never returned: 4, then 6,
    // then 0.
    EXPECT_EQ(w.wave->Read(MakeMemoryArea(buffer, 4)), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(w.wave->Read(MakeMemoryArea(buffer, 64)), 6);
    EXPECT_EQ(w.wave->Read(MakeMemoryArea(buffer, 64)), 0);
    EXPECT_EQ(w.wave->GetPosition(), 10);
    // Positions count from the data start: -3 from the end is 7, giving "789", and 11 lies past
    // the 10 data bytes, so that seek fails.
    EXPECT_TRUE(w.wave->Seek(MakeSeek(-3, dsFromEnd)));
    EXPECT_EQ(w.wave->Read(MakeMemoryArea(buffer, 64)), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_FALSE(w.wave->Seek(MakeSeek(11, dsFromBeginning)));
    // The reader leaves the file as it was.
    EXPECT_TRUE(w.wave->Finish());
    // 12 + 24 fmt + 18 data (8 + 10) + 108 LIST (8 + 100) = 162, the same size as before.
    EXPECT_EQ(w.memory->Bytes().size(), 12u + 24 + 18 + 108);
}

// ---- writing to memory ----

std::unique_ptr<TDSWaveFormat> FormatFromRecord(const std::string& record) {
    TMemoryStream stream(Bytes(record));
    return TDSWaveFormat::ReadFrom(stream, uint32_t(record.size()));
}

// Returns the file's bytes, or a marker naming the step that failed, so a mismatch shows which
// one.
std::string WriteToMemory(const TDSFormat& format, const std::vector<std::string>& writes) {
    TMemoryStream memory;
    TDSTStream stream(memory);
    auto wave = TDSMMIOWaveStream::OpenForWriting(stream, format);
    if (!wave)
        return "(nothing)";
    for (const std::string& w : writes)
        if (wave->Write(MakeMemoryArea(w.data(), uint32_t(w.size()))) != int32_t(w.size()))
            return "(short write)";
    if (!wave->Finish())
        return "(not finished)";
    return std::string(memory.Bytes().begin(), memory.Bytes().end());
}

TEST(WaveWriter, PCMHasAnEighteenByteFmtAndNoFact) {
    TDSWaveFormat pcm;
    pcm.SetFormatTag(TagPCM).SetChannels(1).SetSamplesPerSec(8000).SetBitsPerSample(16);
    // The writer emits the 18-byte record with cbSize 0, though the reader also takes 16, and no
    // fact for PCM.
    const std::string expected = Riff(Chunk("fmt ", PCMFmt(1, 8000, 16, true)) + Chunk("data", "abcd"));
    EXPECT_EQ(WriteToMemory(pcm, {"ab", "cd"}), expected);
}

TEST(WaveWriter, FactIsWrittenOnlyWhenSet) {
    auto gsm = FormatFromRecord(Gsm610Fmt());
    ASSERT_TRUE(gsm);
    TDSWaveFact fact(8000);
    auto withFact = TDSWaveStreamFormat::CreateFromFormatAndFact(gsm.get(), &fact);
    auto withoutFact = TDSWaveStreamFormat::CreateFromFormatAndFact(gsm.get(), nullptr);
    EXPECT_EQ(WriteToMemory(*withFact, {"gg"}),
              Riff(Chunk("fmt ", Gsm610Fmt()) + Chunk("fact", Le32(8000)) + Chunk("data", "gg")));
    EXPECT_EQ(WriteToMemory(*withoutFact, {"gg"}), Riff(Chunk("fmt ", Gsm610Fmt()) + Chunk("data", "gg")));
}

TEST(WaveWriter, OddDataGetsAPadByteCountedInTheRiffSize) {
    auto gsm = FormatFromRecord(Gsm610Fmt());
    const std::string block(65, '\x5A');
    const std::string file = WriteToMemory(*gsm, {block});
    // 12 + 28 fmt + 8 data header + 65 data + 1 pad; the data size at offset 44 (12 + 28 + 4)
    // stays 65, and the RIFF size at offset 4 includes the pad: file size minus 8.
    ASSERT_EQ(file.size(), 12u + 28 + 8 + 66);
    EXPECT_EQ(Load32(reinterpret_cast<const uint8_t*>(file.data()) + 44), 65u) << "data size";
    EXPECT_EQ(file.back(), '\0');
    EXPECT_EQ(Load32(reinterpret_cast<const uint8_t*>(file.data()) + 4), file.size() - 8);

    // An odd fmt record (cbSize 1) is padded as well.
    std::string oddRecord = Le16(0x55) + Le16(1) + Le32(8000) + Le32(1000) + Le16(1) + Le16(0) + Le16(1) + "x";
    auto odd = FormatFromRecord(oddRecord);
    ASSERT_TRUE(odd);
    EXPECT_EQ(WriteToMemory(*odd, {"ab"}), Riff(Chunk("fmt ", oddRecord) + Chunk("data", "ab")));
}

TEST(WaveWriter, TheLastWriteEndSetsTheDataSize) {
    TDSWaveFormat pcm;
    pcm.SetFormatTag(TagPCM).SetChannels(1).SetSamplesPerSec(8000).SetBitsPerSample(8);
    TMemoryStream memory;
    TDSTStream stream(memory);
    auto wave = TDSMMIOWaveStream::OpenForWriting(stream, pcm);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Write(MakeMemoryArea("abcdefgh", 8)), 8);
    EXPECT_EQ(wave->GetPosition(), 8);
    // 8 bytes written, then seek to 2 and write 2, so the last write ends at 4.
    EXPECT_TRUE(wave->Seek(MakeSeek(2, dsFromBeginning)));
    EXPECT_EQ(wave->Write(MakeMemoryArea("XY", 2)), 2);
    ASSERT_TRUE(wave->Finish());
    const auto& bytes = memory.Bytes();
    // All 8 written bytes stay in the file (12 + 26 + 8 + 8), but the data size at offset 42 (12 +
    // 26 + 4) is 4, and the RIFF size is 4 ("WAVE") + 26 + 8 + 4 = 42.
    ASSERT_EQ(bytes.size(), 12u + 26 + 8 + 8);
    EXPECT_EQ(Load32(bytes.data() + 42), 4u);
    EXPECT_EQ(Load32(bytes.data() + 4), 42u);
    EXPECT_EQ(wave->Write(MakeMemoryArea("z", 1)), -1) << "a finished stream writes nothing";
}

TEST(WaveWriter, IncompleteFormatRaisesAndWrittenFilesReadBack) {
    TDSWaveFormat partial;
    partial.SetFormatTag(49);
    TMemoryStream memory;
    TDSTStream stream(memory);
    // A tag-only template raises at open.
    EXPECT_THROW(TDSMMIOWaveStream::OpenForWriting(stream, partial), EDSError);

    auto gsm = FormatFromRecord(Gsm610Fmt());
    TDSWaveFact fact(320);
    auto format = TDSWaveStreamFormat::CreateFromFormatAndFact(gsm.get(), &fact);
    const std::string file = WriteToMemory(*format, {std::string(65, 'q')});
    OpenedWave w = OpenMemory(file);
    ASSERT_TRUE(w.wave);
    // The written GSM file reads back with an equal format and its fact of 320.
    EXPECT_TRUE(FormatOf(*w.wave).WaveFormat().Equals(*gsm));
    EXPECT_EQ(FormatOf(*w.wave).Fact().SampleCount, 320u);
    EXPECT_EQ(ReadAll(*w.wave), std::string(65, 'q'));
}

// ---- files and peers ----

class WaveFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's with a unique name and creates the folder; TearDown removes it
        // and everything inside.
        std::string pattern = (fs::temp_directory_path() / "parlora-wave-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs a peer program; the paths are our own temporary files.
    static int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

    std::string FfmpegDecode(const std::string& wave, const std::string& rawFormat) {
        const std::string out = Path("ffmpeg.raw");
        // The old output is removed first, so a failed run reads as empty rather than as the
        // previous case's bytes.
        fs::remove(out);
        EXPECT_EQ(Run("ffmpeg -hide_banner -loglevel error -y -i '" + wave + "' -f " + rawFormat + " '" + out + "'"),
                  0);
        return ReadFile(out);
    }

    std::string SoxDecode(const std::string& wave, const std::string& encoding, int bits) {
        const std::string out = Path("sox.raw");
        fs::remove(out);
        EXPECT_EQ(Run("sox '" + wave + "' -t raw -e " + encoding + " -b " + std::to_string(bits) + " '" + out + "'"),
                  0);
        return ReadFile(out);
    }

    fs::path folder;
};

std::string WriteFile(const std::string& path, const TDSFormat& format, const std::string& data) {
    auto wave = TDSMMIOWaveStream::OpenForWriting(path, format);
    if (!wave)
        return "open failed";
    // In pieces, as a copy does.
    for (size_t at = 0; at < data.size(); at += 1000) {
        std::string piece = data.substr(at, 1000);
        if (wave->Write(MakeMemoryArea(piece.data(), uint32_t(piece.size()))) != int32_t(piece.size()))
            return "short write";
    }
    // The empty string means success, which the tests assert with ASSERT_EQ.
    return wave->Finish() ? "" : "not finished";
}

struct PCMPeerCase {
    uint16_t channels;
    uint16_t bits;
    size_t bytes;
    const char* ffmpegFormat;
    const char* soxEncoding;
};

TEST_F(WaveFiles, PCMWrittenHereReadsBackInFfmpegAndSox) {
    const std::string samples = SampleBytes(TestSamples(8000));
    const PCMPeerCase cases[] = {
        {1, 16, 16000, "s16le", "signed-integer"},
        {2, 16, 16000, "s16le", "signed-integer"},
        {1, 8, 16001, "u8", "unsigned-integer"}, // odd: pad byte
    };
    for (const PCMPeerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        TDSWaveFormat pcm;
        pcm.SetFormatTag(TagPCM).SetChannels(c.channels).SetSamplesPerSec(8000).SetBitsPerSample(c.bits);
        // The 16-bit cases keep the 16000 sample bytes; the 8-bit case adds one 0x80 byte to reach
        // an odd 16001, so the file needs a pad.
        const std::string data = samples.substr(0, c.bytes - (c.bytes % 2)) + (c.bytes % 2 ? "\x80" : "");
        const std::string path = Path("pcm.wav");
        ASSERT_EQ(WriteFile(path, pcm, data), "");
        // 46 header bytes (12 + 26 + 8), the data, and a pad when the size is odd: 16001 gives 46
        // + 16001 + 1.
        EXPECT_EQ(ReadFile(path).size(), 46 + data.size() + data.size() % 2);
        EXPECT_EQ(FfmpegDecode(path, c.ffmpegFormat), data);
        EXPECT_EQ(SoxDecode(path, c.soxEncoding, c.bits), data);

        auto back = TDSMMIOWaveStream::OpenForReading(path);
        ASSERT_TRUE(back);
        // With no fact the reader derives the count: 16000 / 2 = 8000 mono, 16000 / 4 = 4000
        // stereo, 16001 / 1 for 8-bit.
        EXPECT_EQ(FormatOf(*back).Fact().SampleCount, data.size() / (c.channels * c.bits / 8));
        EXPECT_EQ(ReadAll(*back), data);
    }
}

TEST_F(WaveFiles, FilesFromFfmpegAndSoxReadHere) {
    const std::string raw = Path("in.raw");
    // 4001 samples, 8002 raw bytes given to both tools.
    const std::string samples = SampleBytes(TestSamples(4001));
    std::ofstream(raw, std::ios::binary) << samples;
    const std::string fromSox = Path("sox.wav");
    const std::string fromFfmpeg = Path("ffmpeg.wav"); // has a LIST chunk before "data"
    ASSERT_EQ(Run("sox -t raw -r 8000 -c 1 -e signed-integer -b 16 '" + raw + "' '" + fromSox + "'"), 0);
    ASSERT_EQ(
        Run("ffmpeg -hide_banner -loglevel error -y -f s16le -ar 8000 -ac 1 -i '" + raw + "' '" + fromFfmpeg + "'"), 0);
    // ffmpeg's file must contain a LIST chunk, so the reader is shown to skip it.
    ASSERT_NE(ReadFile(fromFfmpeg).find("LIST"), std::string::npos);
    for (const std::string& path : {fromSox, fromFfmpeg}) {
        SCOPED_TRACE(path);
        auto wave = TDSMMIOWaveStream::OpenForReading(path);
        ASSERT_TRUE(wave);
        TDSWaveStreamFormat& format = FormatOf(*wave);
        EXPECT_EQ(format.WaveFormat().GetSamplesPerSec(), 8000u);
        EXPECT_EQ(format.WaveFormat().GetChannels(), 1);
        // 4001 whether from a fact or derived as 8002 / 2.
        EXPECT_EQ(format.Fact().SampleCount, 4001u);
        EXPECT_EQ(ReadAll(*wave), samples);
    }
}

// GSM 6.10 blocks of 320 samples, packed as in tag-49 files.
struct Gsm610Blocks {
    std::string blocks;
    std::vector<int16_t> decoded;
};

Gsm610Blocks EncodeGsm610(const std::vector<int16_t>& input) {
    Gsm610Blocks out;
    // Both sides use the WAV49 option, so each 65-byte block carries two 160-sample frames as
    // tag-49 files store them.
    gsm encoder = gsm_create();
    gsm decoder = gsm_create();
    int one = 1;
    gsm_option(encoder, GSM_OPT_WAV49, &one);
    gsm_option(decoder, GSM_OPT_WAV49, &one);
    // Only whole 320-sample blocks are encoded; leftover samples are dropped.
    for (size_t at = 0; at + 320 <= input.size(); at += 320) {
        std::vector<gsm_signal> pcm(input.begin() + long(at), input.begin() + long(at) + 320);
        gsm_byte block[65];
        gsm_encode(encoder, pcm.data(), block);
        gsm_encode(encoder, pcm.data() + 160, block + 32);
        out.blocks.append(reinterpret_cast<const char*>(block), 65);
        gsm_signal back[320];
        // The expected output is the library's own decoding of these blocks, since the codec does
        // not give back the input samples.
        gsm_decode(decoder, block, back);
        gsm_decode(decoder, block + 33, back + 160);
        out.decoded.insert(out.decoded.end(), back, back + 320);
    }
    gsm_destroy(encoder);
    gsm_destroy(decoder);
    return out;
}

TEST_F(WaveFiles, Gsm610WrittenHereIsAcceptedByFfmpegAndSox) {
    // 5 blocks × 65 = 325 bytes, an odd count, so the data gets one pad byte.
    const std::vector<int16_t> input = TestSamples(320 * 5); // odd block count: pad byte
    const Gsm610Blocks gsm = EncodeGsm610(input);
    ASSERT_EQ(gsm.blocks.size(), 325u);
    auto record = FormatFromRecord(Gsm610Fmt());
    ASSERT_TRUE(record);
    TDSWaveFact fact(uint32_t(input.size()));
    auto format = TDSWaveStreamFormat::CreateFromFormatAndFact(record.get(), &fact);
    const std::string path = Path("gsm.wav");
    ASSERT_EQ(WriteFile(path, *format, gsm.blocks), "");
    const std::string file = ReadFile(path);
    // The first 60 bytes are the header, 12 + 28 fmt + 12 fact (1600 = 5 × 320 samples) + 8 data
    // header; after them come 325 data bytes and the pad.
    EXPECT_EQ(file.substr(0, 60),
              Riff(Chunk("fmt ", Gsm610Fmt()) + Chunk("fact", Le32(1600)) + Chunk("data", gsm.blocks)).substr(0, 60));
    EXPECT_EQ(file.size(), 60u + 326);

    const std::string expected = SampleBytes(gsm.decoded);
    EXPECT_EQ(FfmpegDecode(path, "s16le"), expected);
    EXPECT_EQ(SoxDecode(path, "signed-integer", 16), expected);
}

TEST_F(WaveFiles, TrueSpeechHeaderWrittenHereDecodesInFfmpeg) {
    // The tag-34 record: 32 extra bytes (revision 1, 240 samples per block).
    const std::string record = Le16(TagTrueSpeech) + Le16(1) + Le32(8000) + Le32(1067) + Le16(32) + Le16(1) + Le16(32) +
                               Le16(1) + Le16(240) + std::string(28, '\0');
    auto format = FormatFromRecord(record);
    ASSERT_TRUE(format);
    std::string frames;
    uint32_t state = 99;
    // 10 frames of 32 bytes, each byte the top 8 bits of a linear congruential sequence.
    for (int i = 0; i < 32 * 10; ++i) {
        state = state * 1103515245u + 12345u;
        frames += char(state >> 24);
    }
    const std::string path = Path("ts.wav");
    ASSERT_EQ(WriteFile(path, *format, frames), "");
    // Written byte for byte, with no fact chunk.
    EXPECT_EQ(ReadFile(path), Riff(Chunk("fmt ", record) + Chunk("data", frames)));
    // 10 frames × 240 samples × 2 bytes.
    EXPECT_EQ(FfmpegDecode(path, "s16le").size(), 10u * 240 * 2);
}

TEST_F(WaveFiles, ReaderOfAMissingFileAndWriterOnAFullDisk) {
    // A missing file and a missing folder give null rather than raising.
    EXPECT_FALSE(TDSMMIOWaveStream::OpenForReading(Path("missing.wav")));
    TDSWaveFormat pcm;
    pcm.SetFormatTag(TagPCM).SetChannels(1).SetSamplesPerSec(8000).SetBitsPerSample(16);
    EXPECT_FALSE(TDSMMIOWaveStream::OpenForWriting(Path("no/such/folder.wav"), pcm));

    const std::string path = Path("full.wav");
    auto wave = TDSMMIOWaveStream::OpenForWriting(path, pcm);
    ASSERT_TRUE(wave);
    // Room for the header and five bytes of data, but not for the pad byte.
    FileSizeLimit limit(46 + 5);
    // 5 data bytes fit under the 51-byte limit.
    EXPECT_EQ(wave->Write(MakeMemoryArea("12345", 5)), 5);
    const std::string more(4000, 'd');
    try {
        // The 4000 further bytes pass the limit, so the write comes back short or raises.
        EXPECT_NE(wave->Write(MakeMemoryArea(more.data(), uint32_t(more.size()))), int32_t(more.size()));
    } catch (const EDSError&) {
        // a failed write may also raise
    }
    EXPECT_FALSE(wave->Finish()) << "the pad byte cannot be written";
}

TEST_F(WaveFiles, NamedFileReadOfAHeaderOnlyWriter) {
    TDSWaveFormat pcm;
    pcm.SetFormatTag(TagPCM).SetChannels(1).SetSamplesPerSec(8000).SetBitsPerSample(16);
    const std::string path = Path("empty.wav");
    ASSERT_EQ(WriteFile(path, pcm, ""), "");
    // Header only: 46 bytes with a data size of 0.
    EXPECT_EQ(ReadFile(path), Riff(Chunk("fmt ", PCMFmt(1, 8000, 16, true)) + Chunk("data", "")));
    auto back = TDSMMIOWaveStream::OpenForReading(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(FormatOf(*back).Fact().SampleCount, 0u);
    EXPECT_EQ(ReadAll(*back), "");
}

} // namespace

namespace {

// Regular files only; subfolders are skipped.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    return files;
}

TEST(WaveFuzzInputs, SeedCorpusFilesReadToTheirDataSize) {
    // At least 5 files must be found, so an empty or missing corpus cannot pass.
    const auto files = FilesIn(std::string(PARLORA_SOURCE_DIR) + "/fuzz/corpus/wave");
    ASSERT_GE(files.size(), 5u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        auto wave = TDSMMIOWaveStream::OpenForReading(path);
        ASSERT_TRUE(wave);
        EXPECT_TRUE(FormatOf(*wave).WaveFormat().IsComplete());
        // Each file must open complete and yield exactly the size its data chunk declares.
        EXPECT_EQ(ReadAll(*wave).size(), wave->DataChunk().cksize);
    }
}

TEST(WaveFuzzInputs, RegressionInputsGiveNothingOrTheLibraryException) {
    const auto files = FilesIn(std::string(PARLORA_SOURCE_DIR) + "/fuzz/regressions/wave");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        try {
            auto wave = TDSMMIOWaveStream::OpenForReading(path);
            if (wave) {
                // An input may give null or raise EDSError; one that opens must not yield more
                // bytes than the file holds, and any other exception fails the test.
                EXPECT_LE(ReadAll(*wave).size(), std::filesystem::file_size(path));
            }
        } catch (const EDSError&) {
        }
    }
}

} // namespace
