// Fuzzes the conversion road: a WAVE file read through the factory's read
// chain into PCM, GSM 6.10 or TrueSpeech, which runs the negotiation, the
// codec manager and the conversion stages on whatever the file's "fmt "
// claims (a GSM 6.10 or TrueSpeech file decodes to PCM).
// The first byte picks the target; the rest is the file.

#include "audio/UDSObject.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"
#include "audio/UDSWaveStreamFactory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The file as a memory file, so that the factory can open it by name.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("fuzz_convert", 0)) {
        if (fd_ >= 0 && write(fd_, data, size) != ssize_t(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    MemoryFile file(data + 1, size - 1);
    if (!file.ok())
        return 0;
    TDSWaveFormat target;
    switch (data[0] % 4) {
    case 0: target.SetFormatTag(1); break;
    case 1: target.SetFormatTag(49); break;
    case 2: target.SetFormatTag(1).SetSamplesPerSec(22050).SetChannels(2); break;
    default: target.SetFormatTag(34); break;
    }
    try {
        TDSWaveStreamFactory factory;
        factory.SetTargetFormat(&target);
        auto stream = factory.OpenReadStream(file.path());
        if (!stream)
            return 0;
        std::vector<uint8_t> buffer(8192);
        // Bounded, so that a huge claimed size cannot stall the fuzzer.
        for (int blocks = 0; blocks < 256; ++blocks) {
            if (stream->Read(MakeMemoryArea(buffer.data(), uint32_t(buffer.size()))) <= 0)
                break;
        }
    } catch (const EDSError&) {
        // The library's own failure report.
    }
    return 0;
}
