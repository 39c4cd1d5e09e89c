#pragma once
// Converts a WAVE file into a WAVE file of another format, the road the
// program compresses a take on: a read chain from the input to the target
// format, the factory reset, a WAVE writer over the output file, and a copy
// in 8192-byte blocks. Every stream and file is released on every path, in
// reverse order of creation.

#include "audio/UDSWaveFormat.h"

#include <string>
#include <vector>

// False when the input cannot be read or converted into the target, or the
// output cannot be written completely (the codec's tail and the chunk sizes
// included); `error` then says which. A failed read or write of a file
// raises the library's exception instead. The output is written beside its
// name and renamed over it only when complete, so a failure leaves an
// existing file of that name untouched and nothing new.
bool ConvertWaveFile(const std::string& input, const std::string& output, const TDSWaveFormat& target, std::string& error);

// The same in steps: the input is converted into each format of `road` in
// turn, each step negotiated from where the one before ended; the last
// format is the output's.
bool ConvertWaveFile(const std::string& input, const std::string& output, const std::vector<const TDSWaveFormat*>& road,
                     std::string& error);
