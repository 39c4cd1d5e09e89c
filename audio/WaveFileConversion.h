#pragma once
// Converts a WAVE file into a WAVE file of another format, the road the
// program compresses a take on: a read chain from the input to the target
// format, the factory reset, a WAVE writer over the output file, and a copy
// in 8192-byte blocks. Every stream and file is released on every path, in
// reverse order of creation.

#include "audio/UDSStream.h"
#include "audio/UDSWaveFormat.h"

#include <functional>
#include <memory>

#include <string>
#include <vector>

struct TDSOpusVoiceSettings;
class TDSWaveStreamFactory;

// False when the input cannot be read or converted into the target, or the
// output cannot be written completely (the codec's tail and the chunk sizes
// included); `error` then says which. A failed read or write of a file
// raises the library's exception instead. The output is written beside its
// name and renamed over it only when complete, so a failure leaves an
// existing file of that name untouched and nothing new.
bool ConvertWaveFile(const std::string& input, const std::string& output, const TDSWaveFormat& target,
                     std::string& error);

// The same in steps: the input is converted into each format of `road` in
// turn, each step negotiated from where the one before ended; the last
// format is the output's.
bool ConvertWaveFile(const std::string& input, const std::string& output, const std::vector<const TDSWaveFormat*>& road,
                     std::string& error);

// Encodes the input (any WAVE file the codec manager decodes) into an Ogg
// Opus voice file: read as 16-bit mono PCM at its own rate, then written
// through the Opus stage, with the same guarantees for the output file.
bool EncodeOpusFile(const std::string& input, const std::string& output, const TDSOpusVoiceSettings& settings,
                    std::string& error);

// The common road of both: the input read through `road`, then copied into
// the stage that `openOutput` makes over the output file's byte stream
// (nothing when it cannot make one) and finished.
using OutputStage =
    std::function<std::unique_ptr<TDSStream>(TDSWaveStreamFactory& factory, TDSTStream& bytes, TDSStream& source)>;
bool WriteConvertedFile(const std::string& input, const std::string& output,
                        const std::vector<const TDSWaveFormat*>& road, const OutputStage& openOutput,
                        std::string& error);
