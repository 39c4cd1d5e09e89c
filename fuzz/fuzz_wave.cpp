// Fuzz target: the WAVE reader over bytes from outside. Opens the input as a
// WAVE file, reads its data to the end, and writes what it read back through
// the WAVE writer.

#include "audio/ByteStream.h"
#include "audio/UDSObject.h"
#include "audio/UDSStream.h"
#include "audio/UDSWaveStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ReadToEnd(TDSStream& wave, size_t inputSize) {
    uint8_t buffer[8192];
    size_t total = 0;
    for (;;) {
        int32_t n = wave.Read(MakeMemoryArea(buffer, sizeof buffer));
        if (n <= 0)
            break;
        total += size_t(n);
        // The data of a file cannot be longer than the file.
        if (total > inputSize)
            __builtin_trap();
    }
}

void WriteBack(TDSWaveStreamFormat& format, const uint8_t* data, size_t size) {
    TMemoryStream memory;
    TDSTStream stream(memory);
    auto writer = TDSMMIOWaveStream::OpenForWriting(stream, format);
    if (!writer)
        return;
    writer->Write(MakeMemoryArea(data, uint32_t(size)));
    writer->Finish();
    // What the writer wrote must read back.
    memory.Seek(0, TStream::soBeginning);
    TDSTStream again(memory);
    if (!TDSMMIOWaveStream::OpenForReading(again))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream memory(std::vector<uint8_t>(data, data + size));
    TDSTStream stream(memory);
    try {
        std::unique_ptr<TDSMMIOWaveStream> wave = TDSMMIOWaveStream::OpenForReading(stream);
        if (!wave)
            return 0;
        auto* format = dynamic_cast<TDSWaveStreamFormat*>(wave->GetFormat());
        if (format == nullptr)
            __builtin_trap();
        format->WaveFormat().GetExtraBytes();
        format->WaveFormat().BytesForMilliseconds(3000);
        ReadToEnd(*wave, size);
        WriteBack(*format, data, size);
    } catch (const EDSError&) {
        // The library's exception is an accepted outcome for a broken file.
    }
    return 0;
}
