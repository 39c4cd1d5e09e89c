#pragma once
// File helpers of the address book storage: whole-file reads and names that
// resolve without regard to case inside a folder. Files are written through
// files/SafeFile.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

// The final component of a path: everything after the last '/', '\' or ':'.
std::string FinalComponent(std::string_view path);

// The folder part of a path, with its trailing separator ("" for a bare name).
std::string FolderOf(std::string_view path);

// Two names equal when their ASCII letters are compared without case.
bool SameNameWithoutCase(std::string_view a, std::string_view b);

// The name of an entry of folder that matches name without regard to case
// (the stored spelling); name itself when the folder holds no such entry.
std::string ResolveNameInFolder(const std::string& folder, const std::string& name);

// The whole content of a regular file, or nothing when it cannot be opened
// or read, or is larger than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

} // namespace storage
