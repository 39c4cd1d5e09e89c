#pragma once
// The journal of a take: a PCM WAVE file that grows in place while the take
// is recorded, so that a crash, a killed process or a power cut leaves the
// audio on disk. Its RIFF and data sizes are brought up to date and the file
// is synced at least once per settle interval (a second), so the file is a
// valid WAVE file up to at most that much before the end of the audio.
//
// A stream of the audio library: a write-behind thread stage can sit in
// front of it, so that whoever captures never waits for the disk. Write
// runs on that stage's thread; Failed and Problem may be asked from any
// thread.
//
// Layout (always the same, so that a journal whose header is behind its
// data can still be read whole): "RIFF", size, "WAVE", a 16-byte "fmt "
// chunk of plain PCM, "data", size, samples. 44 bytes of header.

#include "audio/PcmFormat.h"
#include "audio/UDSStream.h"
#include "files/SafeFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TakeJournalFile : public TDSStream {
public:
    using Format = PcmFormat;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr uint32_t HeaderSize = 44;

    // Creates the journal at path, whole and synced, holding the samples
    // the take already has. The file must not exist yet.
    TakeJournalFile(const std::string& path, const Format& format, std::string_view samples,
                    std::chrono::milliseconds settleEvery = std::chrono::seconds(1),
                    Clock clock = std::chrono::steady_clock::now);
    ~TakeJournalFile() override;
    const char* ClassName() const override { return "TakeJournalFile"; }

    // Appends the samples; when the settle interval has passed since the
    // last time, brings the header up to date and syncs. The count taken,
    // or -1 once the file could not be written (every later write too).
    int32_t Write(const TDSArea& area) override;
    // Brings the header up to date and syncs now; false when the journal
    // has failed. No more writes afterwards is not required.
    bool Settle();
    // Settles, then closes the file.
    bool Finish() override;

    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    // Why the journal failed; meaningful once Failed() is true.
    files::Failure Problem() const;
    uint64_t DataBytes() const { return dataBytes_.load(std::memory_order_acquire); }
    const std::string& Path() const { return path_; }

    // The 44-byte header of a journal holding dataBytes of samples.
    static std::string Header(const Format& format, uint64_t dataBytes);

    // What a journal left on disk holds: its format and every whole frame
    // after the header, including those written after the last settle (a
    // killed process leaves them in the file). Nothing when the file is
    // missing or not a journal.
    struct Contents {
        Format format;
        std::string samples;
    };
    static std::optional<Contents> Read(const std::string& path);

private:
    bool Fail();

    std::string path_;
    Format format_;
    files::GrowingFile file_;
    std::chrono::milliseconds settleEvery_;
    Clock clock_;
    std::chrono::steady_clock::time_point lastSettle_;
    std::atomic<uint64_t> dataBytes_{0};
    std::atomic<bool> failed_{false};
    bool finished_ = false;
};
