/*
 * Tests a journal that writes a take as a 16-bit PCM WAV file while it is recorded. Audio bytes go
 * to the file at every Write, but the header's sizes follow only once per interval of an injected
 * clock, or on Finish. Read accepts the file as a killed process leaves it, taking every whole
 * frame after the header. A failed create or write makes the journal refuse all later writes and
 * Finish, while the bytes already on disk stay readable.
 */
#include "audio/TakeJournalFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace std::chrono_literals;

// One channel of 16-bit samples at 8000 Hz, which is 16000 bytes a second, as the header test
// checks.
const TakeJournalFile::Format kMono8k{1, 8000, 16};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit field; the byte at at + 3 ends up highest.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// Hands back Write's result, which is the byte count taken or -1 once the journal has failed or
// finished.
int32_t WriteString(TakeJournalFile& journal, const std::string& bytes) {
    return journal.Write(MakeMemoryArea(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A clock the test moves by hand.
struct HandClock {
    std::chrono::steady_clock::time_point now{};
    // The lambda holds this, so the HandClock must outlive the journal that calls it.
    TakeJournalFile::Clock Function() {
        return [this] { return now; };
    }
};

TEST(TakeJournalFile, NewJournalIsAWholeWaveFileWithTheSamplesTheTakeHad) {
    TempDir dir;
    const std::string path = dir.path("take.wav");
    {
        TakeJournalFile journal(path, kMono8k, std::string(1600, 'a'));
        EXPECT_FALSE(journal.Failed());
        EXPECT_EQ(journal.DataBytes(), 1600u);
        const std::string bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), 44u + 1600u);
        EXPECT_EQ(bytes.substr(0, 44), TakeJournalFile::Header(kMono8k, 1600));
        EXPECT_EQ(Le32(bytes, 4), 36u + 1600u);
        EXPECT_EQ(Le32(bytes, 24), 8000u);  // sample rate
        EXPECT_EQ(Le32(bytes, 28), 16000u); // bytes per second
        EXPECT_EQ(Le32(bytes, 40), 1600u);
    }
    const auto contents = TakeJournalFile::Read(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->format, kMono8k);
    EXPECT_EQ(contents->samples, std::string(1600, 'a'));
}

// The sizes follow the audio once per interval, not at every write; what
// was appended since is still read back whole, as a killed process leaves it.
TEST(TakeJournalFile, HeaderIsSettledOncePerIntervalAndReadTakesEverythingAppended) {
    TempDir dir;
    const std::string path = dir.path("take.wav");
    HandClock clock;
    // Settles the header at most once per 1000 ms of the hand clock.
    TakeJournalFile journal(path, kMono8k, {}, 1000ms, clock.Function());
    struct Step {
        std::chrono::milliseconds advance;
        uint32_t headerDataAfter;
    } steps[] = {{50ms, 0}, {400ms, 0}, {549ms, 0}, {1ms, 3200}, {999ms, 3200}, {1ms, 4800}};
    uint32_t written = 0;
    for (const Step& step : steps) {
        clock.now += step.advance;
        ASSERT_EQ(WriteString(journal, std::string(800, 'x')), 800);
        written += 800;
        const std::string bytes = FileBytes(path);
        // The data itself reaches the file at every write, whatever the header says.
        EXPECT_EQ(bytes.size(), 44u + written);
        EXPECT_EQ(Le32(bytes, 40), step.headerDataAfter) << "after " << written << " bytes";
        EXPECT_EQ(Le32(bytes, 4), step.headerDataAfter + 36);
    }
    const auto contents = TakeJournalFile::Read(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->samples.size(), written);
    ASSERT_TRUE(journal.Finish());
    EXPECT_EQ(Le32(FileBytes(path), 40), written);
    EXPECT_EQ(WriteString(journal, "ab"), -1) << "a finished journal takes no more";
}

TEST(TakeJournalFile, ReadRefusesWhatIsNoJournalAndDropsAHalfFrame) {
    TempDir dir;
    const std::string header = TakeJournalFile::Header(kMono8k, 0);
    std::string notPcm = header;
    // Byte 20 is the WAV format tag, and 1 there means PCM.
    notPcm[20] = 2; // an ADPCM tag
    const struct {
        const char* name;
        std::string bytes;
        long samplesExpected; // -1: refused
    } cases[] = {
        {"empty", "", -1},
        {"header cut", header.substr(0, 43), -1},
        {"not riff", "RIFX" + header.substr(4), -1},
        {"not pcm", notPcm, -1},
        {"header only", header, 0},
        {"odd byte after two frames", header + "abcde", 4},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path("case.wav");
        // The temporary stream is flushed and closed at the end of the statement, before Read
        // opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto contents = TakeJournalFile::Read(path);
        if (c.samplesExpected < 0) {
            EXPECT_FALSE(contents) << c.name;
        } else {
            ASSERT_TRUE(contents) << c.name;
            EXPECT_EQ(static_cast<long>(contents->samples.size()), c.samplesExpected) << c.name;
        }
    }
    EXPECT_FALSE(TakeJournalFile::Read(dir.path("missing.wav")));
}

TEST(TakeJournalFile, FullDiskFailsTheJournalAndKeepsWhatWasWritten) {
    TempDir dir;
    const std::string path = dir.path("take.wav");
    // A 0 ms interval settles the header at every write.
    TakeJournalFile journal(path, kMono8k, {}, 0ms);
    ASSERT_EQ(WriteString(journal, std::string(1000, 'a')), 1000);
    {
        // Only 500 of the 1000 bytes fit under the limit, so the write fails while the limit is in
        // scope.
        FileSizeLimit limit(44 + 1500);
        EXPECT_EQ(WriteString(journal, std::string(1000, 'b')), -1);
    }
    EXPECT_TRUE(journal.Failed());
    EXPECT_NE(journal.Problem().Text().find(path), std::string::npos) << journal.Problem().Text();
    EXPECT_EQ(WriteString(journal, "cd"), -1) << "a failed journal stays failed";
    EXPECT_FALSE(journal.Finish());
    const auto contents = TakeJournalFile::Read(path);
    ASSERT_TRUE(contents);
    // Only the first 1000 bytes are checked, because part of the failed write may have reached the
    // file.
    EXPECT_EQ(contents->samples.substr(0, 1000), std::string(1000, 'a'));
}

TEST(TakeJournalFile, JournalThatCannotBeCreatedFailsAtOnce) {
    TempDir dir;
    TakeJournalFile journal(dir.path("no-such-folder/take.wav"), kMono8k, {});
    EXPECT_TRUE(journal.Failed());
    EXPECT_FALSE(journal.Problem().Text().empty());
    EXPECT_EQ(WriteString(journal, "ab"), -1);
}

} // namespace
