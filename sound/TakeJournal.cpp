#include "TakeJournal.h"

#include "audio/TakeJournalFile.h"
#include "audio/UDSThreadStream.h"
#include "platform/XdgFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char* kJournalPattern = "take-*.wav";

// A descriptor that closes itself when the last owner lets go; its flock
// goes with it.
std::shared_ptr<int> ownedDescriptor(int fd) {
    return std::shared_ptr<int>(new int(fd), [](int* p) {
        if (*p >= 0)
            ::close(*p);
        delete p;
    });
}

// Takes the lock of a file without waiting: nothing when another process
// holds it (or the file cannot be opened).
std::shared_ptr<int> lockFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return ownedDescriptor(fd);
}

// The folder's lock, held while journals are looked for or made.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder + QStringLiteral("journals.lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

bool makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // The takes are the user's own words: no one else reads them.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString newJournalName() {
    return QStringLiteral("take-%1-%2.wav")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

TakeJournal::TakeJournal(const QString& folder, qint64 stageMs)
    : folder_(folder.isEmpty() ? defaultFolder() : folder), stageMs_(stageMs) {
    if (!folder_.endsWith(u'/'))
        folder_ += u'/';
}

TakeJournal::~TakeJournal() {
    // The journal stays on disk: a run that ends without the take being
    // saved or discarded leaves it for the next start to offer.
    closeFile();
}

QString TakeJournal::defaultFolder() { return XdgFolders::stateHome() + QStringLiteral("/parlora/"); }

void TakeJournal::prepare(const PcmFormat& format, const QByteArray& head) {
    if (!(file_ && isProtected() && fedBytes_ == head.size() && format == format_))
        start(format, head);
    if (isProtected())
        startStage();
}

void TakeJournal::startStage() {
    if (stage_)
        return;
    const auto size = static_cast<uint32_t>(std::max<qint64>(format_.msToBytes(stageMs_), TDSFIFO::MinimumSize));
    stage_ = TDSThreadStream::CreateWriting(*file_, size);
}

// Everything in the stage reaches the file, then the file is used from this
// thread again.
void TakeJournal::stopStage() {
    if (!stage_)
        return;
    stage_->Finish();
    stage_.reset();
}

void TakeJournal::start(const PcmFormat& format, const QByteArray& head) {
    // Recording in the middle of the take: the new journal gets the rest of
    // the take only at the stop, so the old one, which holds all of it, stays
    // until then. A journal that failed stays as well: it is removed, under
    // its lock, with the take.
    if (file_)
        replaced_.append({path(), lock_});
    closeFile();
    problem_.clear();
    if (!makeFolder(folder_)) {
        problem_ = QStringLiteral("The folder \"%1\" cannot be made.").arg(folder_);
        return;
    }
    {
        FolderLock folderLock(folder_);
        const QString path = folder_ + newJournalName();
        file_ = std::make_unique<TakeJournalFile>(QFile::encodeName(path).toStdString(), format,
                                                  std::string_view(head.constData(), static_cast<size_t>(head.size())));
        if (!file_->Failed())
            lock_ = lockFile(path);
    }
    format_ = format;
    fedBytes_ = head.size();
}

void TakeJournal::append(const QByteArray& samples) {
    if (!stage_ || samples.isEmpty() || !isProtected())
        return;
    const int32_t taken = stage_->TryWrite(MakeMemoryArea(samples.constData(), static_cast<uint32_t>(samples.size())));
    if (taken > 0)
        fedBytes_ += taken;
    if (taken == samples.size())
        return;
    // The file failed (its reason is the file's), or the disk fell so far
    // behind that the stage was full: the journal lacks audio from here on.
    if (taken >= 0 && !stage_->Failed())
        problem_ = QStringLiteral("The disk is too slow: the copy of the take on disk is incomplete.");
}

void TakeJournal::settle(const QByteArray& rest) {
    if (!file_)
        return;
    stopStage();
    // The rest can be longer than the stage holds: it goes straight in.
    if (!rest.isEmpty() && isProtected() &&
        file_->Write(MakeMemoryArea(rest.constData(), static_cast<uint32_t>(rest.size()))) == rest.size())
        fedBytes_ += rest.size();
    if (file_->Settle() && isProtected())
        removeReplaced();
}

// Each file goes while its lock is held, so that no other program starting
// meanwhile claims it as a leftover.
void TakeJournal::end() {
    stopStage();
    if (file_)
        QFile::remove(path());
    closeFile();
    removeReplaced();
    problem_.clear();
}

void TakeJournal::removeReplaced() {
    for (const Replaced& replaced : std::as_const(replaced_))
        QFile::remove(replaced.path);
    replaced_.clear();
}

bool TakeJournal::isProtected() const {
    return file_ && !file_->Failed() && !(stage_ && stage_->Failed()) && problem_.isEmpty();
}

QString TakeJournal::problemText() const {
    if (file_ && file_->Failed())
        return QString::fromStdString(file_->Problem().Text());
    if (stage_ && stage_->Failed() && problem_.isEmpty())
        return QStringLiteral("The copy of the take on disk cannot be written.");
    return problem_;
}

QString TakeJournal::path() const {
    return file_ ? QFile::decodeName(QByteArray::fromStdString(file_->Path())) : QString();
}

void TakeJournal::closeFile() {
    stopStage();
    if (file_)
        file_->Finish();
    file_.reset();
    lock_.reset();
    fedBytes_ = 0;
}

QList<TakeJournal::Leftover> TakeJournal::claimLeftovers() {
    QList<Leftover> found;
    if (!QFileInfo(folder_).isDir())
        return found;
    FolderLock folderLock(folder_);
    const QFileInfoList candidates = QDir(folder_).entryInfoList(
        {QString::fromLatin1(kJournalPattern)}, QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& candidate : candidates) {
        const QString path = candidate.absoluteFilePath();
        if (path == this->path())
            continue;
        std::shared_ptr<int> lock = lockFile(path);
        if (!lock)
            continue; // a running program's journal
        const auto contents = TakeJournalFile::Read(QFile::encodeName(path).toStdString());
        if (!contents)
            continue; // not ours to judge: left alone
        if (contents->samples.empty()) {
            QFile::remove(path);
            continue;
        }
        Leftover leftover;
        leftover.path = path;
        leftover.format = contents->format;
        leftover.samples = QByteArray::fromStdString(contents->samples);
        leftover.lastWritten = candidate.lastModified();
        leftover.lock = std::move(lock);
        found.append(std::move(leftover));
    }
    return found;
}

void TakeJournal::restore(const Leftover& leftover) {
    start(leftover.format, leftover.samples);
    // Until the new journal is safely on disk the old one stays.
    if (isProtected())
        QFile::remove(leftover.path);
}

void TakeJournal::discard(const Leftover& leftover) { QFile::remove(leftover.path); }
