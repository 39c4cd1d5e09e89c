// Fuzz target: the take journal reader over a file left in the state folder,
// which a crash, a full disk or another program may have cut or mangled.
// Whatever it reads must be written back by the journal's own header and
// read again the same.

#include "audio/TakeJournalFile.h"
#include "fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

size_t frameBytes(const TakeJournalFile::Format& format) {
    return size_t(format.channels) * (format.bitsPerSample / 8u);
}

void writeJournal(const std::string& path, const TakeJournalFile::Contents& contents) {
    const std::string bytes = TakeJournalFile::Header(contents.format, contents.samples.size()) + contents.samples;
    fuzzfolder::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("journal") + "take.wav";
    fuzzfolder::WriteFile(input, data, size);
    const std::optional<TakeJournalFile::Contents> contents = TakeJournalFile::Read(input);
    if (!contents)
        return 0;
    // A format that can hold samples, whole frames of it, and never more
    // than the file holds after its header.
    const size_t frame = frameBytes(contents->format);
    if (contents->format.channels == 0 || contents->format.sampleRate == 0 || frame == 0 ||
        contents->samples.size() % frame != 0 || contents->samples.size() + TakeJournalFile::HeaderSize > size)
        __builtin_trap();
    writeJournal(input, *contents);
    const std::optional<TakeJournalFile::Contents> again = TakeJournalFile::Read(input);
    if (!again || !(again->format == contents->format) || again->samples != contents->samples)
        __builtin_trap();
    return 0;
}
