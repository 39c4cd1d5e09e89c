/*
 * Keeps a take as a PCM WAVE file that stays readable if the process dies. The constructor writes
 * a header sized for the initial samples. Write appends each area and, once settleEvery_ has
 * passed by the injected clock, Settle rewrites the RIFF and data sizes and syncs. Finish does a
 * last settle and closes, and the destructor calls it when nobody did. Read parses such a file
 * back, going by the file's length rather than the sizes in its header.
 */
#include "audio/TakeJournalFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Offsets into the 44-byte header that Header builds; the data size follows the "data" tag at 36.
constexpr uint32_t RiffSizeOffset = 4;
constexpr uint32_t DataSizeOffset = 40;
constexpr uint16_t PcmTag = 1;

void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

// Little-endian; the caller keeps at + 1 inside the string, which Read does by checking for a
// whole header first.
uint16_t Get16(const std::string& in, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8);
}

uint32_t Get32(const std::string& in, size_t at) {
    return static_cast<uint32_t>(Get16(in, at)) | static_cast<uint32_t>(Get16(in, at + 2)) << 16;
}

// RIFF sizes are 32 bits: a journal longer than that (over 37 hours at
// 8000 Hz mono) keeps the largest size, and Read takes the file's length.
uint32_t Clamped(uint64_t size) { return static_cast<uint32_t>(std::min<uint64_t>(size, 0xffffffffu)); }

} // namespace

TakeJournalFile::TakeJournalFile(const std::string& path, const Format& format, std::string_view samples,
                                 std::chrono::milliseconds settleEvery, Clock clock)
    : path_(path), format_(format), file_(path, Header(format, samples.size()) + std::string(samples)),
      settleEvery_(settleEvery), clock_(std::move(clock)), lastSettle_(clock_()) {
    dataBytes_.store(samples.size(), std::memory_order_release);
    if (!file_.IsOpen())
        Fail();
}

TakeJournalFile::~TakeJournalFile() {
    if (!finished_)
        Finish();
}

std::string TakeJournalFile::Header(const Format& format, uint64_t dataBytes) {
    std::string h;
    h.reserve(HeaderSize);
    h += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: 1000 data bytes give 1000 + 44 - 8 =
    // 1036.
    Put32(h, Clamped(dataBytes + HeaderSize - 8));
    h += "WAVEfmt ";
    Put32(h, 16);
    Put16(h, PcmTag);
    Put16(h, format.channels);
    Put32(h, format.sampleRate);
    Put32(h, format.bytesPerSecond());
    Put16(h, static_cast<uint16_t>(format.bytesPerFrame()));
    Put16(h, format.bitsPerSample);
    h += "data";
    Put32(h, Clamped(dataBytes));
    return h;
}

int32_t TakeJournalFile::Write(const TDSArea& area) {
    // Once failed or finished, every further Write returns -1 without touching the file.
    if (Failed() || finished_)
        return -1;
    if (!file_.Append(AreaBytes(area), area.Size)) {
        Fail();
        return -1;
    }
    // The count grows only after a successful append, so a settle never records bytes that are not
    // in the file.
    dataBytes_.fetch_add(area.Size, std::memory_order_acq_rel);
    // A failed Settle has already set the failed flag through Fail.
    if (clock_() - lastSettle_ >= settleEvery_ && !Settle())
        return -1;
    return static_cast<int32_t>(area.Size);
}

bool TakeJournalFile::Settle() {
    if (Failed())
        return false;
    const std::string header = Header(format_, DataBytes());
    // The two sizes only: the rest of the header never changes.
    if (!file_.Settle(RiffSizeOffset, header.data() + RiffSizeOffset, 4) ||
        !file_.Settle(DataSizeOffset, header.data() + DataSizeOffset, 4) || !file_.Sync())
        return Fail();
    lastSettle_ = clock_();
    return true;
}

bool TakeJournalFile::Finish() {
    if (finished_)
        return !Failed();
    const bool settled = Settle();
    // Set even when the settle failed, so that a second Finish or the destructor does not settle
    // or close again.
    finished_ = true;
    if (!file_.Close())
        Fail();
    return settled && !Failed();
}

files::Failure TakeJournalFile::Problem() const { return Failed() ? file_.Problem() : files::Failure{}; }

// Returns false so that callers can end with return Fail().
bool TakeJournalFile::Fail() {
    failed_.store(true, std::memory_order_release);
    return false;
}

std::optional<TakeJournalFile::Contents> TakeJournalFile::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < HeaderSize || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        Get32(bytes, 16) != 16 || Get16(bytes, 20) != PcmTag || bytes.compare(36, 4, "data") != 0)
        return std::nullopt;
    Contents contents;
    contents.format.channels = Get16(bytes, 22);
    contents.format.sampleRate = Get32(bytes, 24);
    contents.format.bitsPerSample = Get16(bytes, 34);
    if (!contents.format.isValid())
        return std::nullopt;
    // Everything after the header counts, also what was appended after the
    // last settle: a killed process leaves it in the file.
    const size_t data = bytes.size() - HeaderSize;
    // With 2 channels of 16 bits (4 bytes per frame), 1003 bytes after the header keep 1000,
    // dropping a frame cut short.
    contents.samples = bytes.substr(HeaderSize, data - data % contents.format.bytesPerFrame());
    return contents;
}
