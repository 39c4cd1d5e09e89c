#pragma once
// The address book backup archive: a 4-byte entry count, then per file its
// name length, name (no folder), size S and its S bytes as one zlib stream
// (level 9). All numbers are 4-byte signed, least significant byte first.
// No stream length is stored: each entry starts where the previous stream
// ends.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Packs the files, in list order, into the archive. The archive is written
// beside its final name and put in place only when complete, so a failure
// leaves no partial archive and any earlier file of that name untouched.
// False for an empty list or on any failure (a file that cannot be read or
// is beyond archive_limits::MaxEntryBytes, an archive that cannot be
// written).
bool PackFiles(const std::vector<std::string>& files, const std::string& archive);

// Why a restore failed, for the caller to tell the user: the archive could
// not be opened (nothing was restored), or it failed part way ("Restore
// Error"; the entries before the failing one are restored).
enum class UnpackFailure { CannotOpenArchive, RestoreError };
using UnpackFailureReport = std::function<void(UnpackFailure)>;

// Writes every entry of the archive into folder under the final component
// of its stored name (resolved without regard to case against the files
// already there). Each entry is written beside its target and replaces it
// only when its stream is complete and exactly S bytes long, so after any
// failure every file of the folder is either untouched or complete.
// Reports a failure through report before returning false.
bool UnpackFiles(const std::string& archive, const std::string& folder, const UnpackFailureReport& report = {});

namespace archive_limits {
// Archive bytes read at a time.
constexpr std::size_t ReadBlock = 64 * 1024;
// Longest stored name accepted (folder parts included).
constexpr int32_t MaxNameLength = 4096;
// Deflate cannot expand data by more than this factor, so an entry whose S
// exceeds it times the archive bytes left is damaged.
constexpr int64_t MaxInflateRatio = 1032;
// The smallest entry: 4 + 1-byte name + 4 + an 8-byte empty stream.
constexpr int64_t SmallestEntry = 17;
// Budgets far above any real address book (the table engine's 100,000
// contacts with a photo each, a table file within its 16 MB), so that a
// small hostile archive cannot fill the folder: beyond them a restore is
// refused as a damaged archive ("Restore Error"), and a backup of a file
// larger than a restore takes fails rather than make an archive that
// cannot be restored.
constexpr int32_t MaxEntries = 110000;
constexpr int32_t MaxEntryBytes = 16 * 1024 * 1024;
} // namespace archive_limits
