/*
 * Small POSIX file helpers for the address book storage: splitting paths, comparing names without
 * ASCII case, finding the spelling a name has on disk, and reading a whole regular file under a
 * size limit.
 */
#include "StorageFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace storage {

namespace {

// Backslash and colon count as separators too, so Windows-style stored names give their last part.
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Only ASCII letters fold; other bytes must match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// For example, C:\pics\Ann.jpg gives Ann.jpg, and a name that ends in a separator gives an empty
// string.
std::string FinalComponent(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    return std::string(path.substr(start));
}

// Only '/' splits here: photos/Ann.jpg gives photos/.
std::string FolderOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool SameNameWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

std::string ResolveNameInFolder(const std::string& folder, const std::string& name) {
    // An exact match wins over one that differs in case.
    struct stat st {};
    if (::lstat((folder + name).c_str(), &st) == 0)
        return name;
    // Without a readable folder the name comes back unchanged; otherwise the first match without
    // case in readdir order wins.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return name;
    std::string found = name;
    while (const dirent* entry = ::readdir(dir)) {
        if (SameNameWithoutCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // Files that are not regular, or are larger than maxBytes, are refused before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    std::vector<char> block(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is checked again as data arrives, since the file can grow after fstat.
        if (n < 0 || content.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(block.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

} // namespace storage
