/*
 * Replaces a file by writing a new one beside it and renaming it over the old one. createBeside
 * makes a uniquely named file next to the target, writeAll fills it, and finishBeside syncs,
 * closes and renames it over the target, or unlinks it on any failure. CopyFileAtomically streams
 * a source through that temporary file in blocks and turns the first errno into a message.
 * WriteFileAtomically writes one buffer and reports only success or failure.
 */
#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps writing until every byte is out, since write may take fewer bytes than asked. An
// interrupted call is retried, and a return of zero counts as failure so the loop cannot spin
// forever.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A private file beside the target, with the target's permissions when it
// exists. Returns its descriptor, or -1.
int createBeside(const QByteArray& target, QByteArray& tempName) {
    // mkstemp replaces the six X's in place, so tempName ends up holding the real name that rename
    // or unlink use later.
    tempName = target + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return -1;
    struct stat old {};
    // Only the permission bits are copied from an existing target; a new target gets 0644 instead
    // of mkstemp's owner-only mode.
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    return fd;
}

// Syncs and closes the private file and renames it over the target; removes
// it when anything went wrong before or here.
bool finishBeside(int fd, bool ok, const QByteArray& tempName, const QByteArray& target) {
    ok = ok && ::fsync(fd) == 0;
    // close runs even when ok is already false, so the descriptor is not leaked; fsync is skipped
    // once something has failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.constData(), target.constData()) == 0;
    if (!ok) {
        // errno is saved around unlink so the caller still reports the error that made the write
        // fail.
        const int saved = errno;
        ::unlink(tempName.constData());
        errno = saved;
    }
    return ok;
}

} // namespace

bool CopyFileAtomically(const QString& source, const QString& destination, qsizetype blockSize, QString* errorText) {
    // The texts name the file, so the user knows which one failed.
    auto fail = [errorText](const char* what, const QString& file, int error) {
        if (errorText)
            *errorText = QStringLiteral("%1 \"%2\". %3").arg(QString::fromUtf8(what), file, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail("Cannot open file", source, errno);
    const QByteArray target = QFile::encodeName(destination);
    QByteArray tempName;
    const int out = createBeside(target, tempName);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return fail("Cannot create file", destination, error);
    }
    QByteArray block(blockSize, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, block.constData(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // Taken before the input is closed, because that close could overwrite errno. Zero means the
    // read loop succeeded, and the errno left by finishBeside is reported instead.
    const int error = ok ? 0 : errno;
    ::close(in);
    if (!finishBeside(out, ok, tempName, target))
        return fail("Error writing file", destination, error ? error : errno);
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& content) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray tempName;
    const int fd = createBeside(target, tempName);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, content.constData(), static_cast<size_t>(content.size()));
    return finishBeside(fd, ok, tempName, target);
}
