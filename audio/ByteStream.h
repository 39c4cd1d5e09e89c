#pragma once
// The byte stream on which the audio library's stream adapters stand: read a
// count of bytes, write a count of bytes, seek by offset and origin.

#include <cstdint>
#include <string>
#include <vector>

class TStream {
public:
    // Seek origins of a byte stream.
    enum Origin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

    TStream() = default;
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Stores at most count bytes at buffer; the number stored, 0 at the end,
    // -1 on an error.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // The number of bytes accepted, or -1.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The new position, or -1 (an unknown origin or a position before 0).
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
};

// A byte stream over a named file (POSIX descriptor, unbuffered).
class TFileStream : public TStream {
public:
    enum Mode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

    // Opens the file; IsOpen tells whether that worked.
    TFileStream(const std::string& fileName, Mode mode);
    ~TFileStream() override;

    bool IsOpen() const { return FHandle >= 0; }
    // Closes the file; false when the system reported an error.
    bool Close();

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

private:
    int FHandle = -1;
};

// A byte stream over memory that grows as it is written. Seeking past the
// end is allowed; a write there fills the gap with zero bytes.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}

    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    std::vector<uint8_t>& Bytes() { return FBytes; }

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

    // Largest size a memory stream grows to; writes beyond it fail.
    static constexpr int64_t MaxSize = int64_t(1) << 31;

private:
    std::vector<uint8_t> FBytes;
    int64_t FPosition = 0;
};
