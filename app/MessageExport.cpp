/*
 * Keeps one copy of the compressed message in a new folder of the outbox and hands that copy out
 * until forget() clears it. file() compresses again only when no copy is remembered or the
 * remembered path no longer exists on disk, and then remembers the new copy.
 */
#include "app/MessageExport.h"

#include "app/SaveCommand.h"
#include "mail/handover/AttachmentOutbox.h"
#include "platform/QtSafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A copy in a folder of its own in the outbox, so that two exports in one
// second never share a name.
QString copyIntoOutbox(const QString& compressedFile) {
    const QString outbox = MailHandover::outboxFolder();
    QDir().mkpath(outbox);
    QTemporaryDir folder(outbox + QStringLiteral("/export-XXXXXX"));
    // A folder that cannot be made gives an empty name, which remember() treats as no copy.
    if (!folder.isValid())
        return {};
    const QString target = folder.path() + u'/' + SavedMessageName(QDateTime::currentDateTime()) + u'.' +
                           QFileInfo(compressedFile).suffix().toLower();
    // On a failed copy the folder keeps its automatic removal, so it is deleted when it goes out
    // of scope.
    if (!files::CopyFile(files::LocalName(compressedFile), files::LocalName(target), 64 * 1024))
        return {};
    // Only after a successful copy does the folder outlive this function.
    folder.setAutoRemove(false);
    return target;
}

} // namespace

void MessageExport::remember(const QString& compressedFile) {
    const QString copy = copyIntoOutbox(compressedFile);
    // A failed copy leaves the earlier remembered path in place.
    if (!copy.isEmpty())
        copy_ = copy;
}

void MessageExport::forget() { copy_.clear(); }

std::optional<QString> MessageExport::file(const Compress& compress) {
    // A remembered path whose file has gone counts as no copy and leads to a new compression.
    if (!copy_.isEmpty() && QFileInfo::exists(copy_))
        return copy_;
    const std::optional<QString> compressed = compress();
    if (!compressed)
        return std::nullopt;
    remember(*compressed);
    if (copy_.isEmpty())
        return std::nullopt;
    return copy_;
}
