/*
 * Stages a hand-over's attachments in the outbox. Every path is checked before anything is
 * written, so one unreadable attachment leaves the outbox untouched. Only after the checks pass
 * are old entries purged from every outbox and a fresh send-XXXXXX folder made. That folder is
 * kept only if every copy succeeds.
 */
#include "AttachmentOutbox.h"

#include "MailClient.h"
#include "SandboxedClient.h"
#include "platform/QtSafeFile.h"
#include "platform/XdgFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace MailHandover {
namespace {

constexpr qint64 kOutboxKeepDays = 7;

void purgeOldOutboxEntries(const QString& outbox) {
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kOutboxKeepDays);
    const QFileInfoList entries = QDir(outbox).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Ages go by each folder's modification time; a folder touched within the last seven days
        // stays.
        if (entry.lastModified() < oldest)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

int checkReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return MailCode::AttachmentNotFound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MailCode::AttachmentOpenFailure;
    return MailCode::Success;
}

} // namespace

StagedFiles stageAttachments(const QStringList& attachments, const QString& outbox) {
    StagedFiles staged;
    for (const QString& path : attachments) {
        // The code is overwritten for each path, so the first failing attachment decides the
        // result and no folder is created.
        staged.code = checkReadable(path);
        if (staged.code != MailCode::Success)
            return staged;
    }
    // With no attachments the result is Success with an empty folder and no paths.
    if (attachments.isEmpty())
        return staged;
    QDir().mkpath(outbox);
    for (const QString& folder : allOutboxFolders())
        purgeOldOutboxEntries(folder);
    QTemporaryDir folder(outbox + QStringLiteral("/send-XXXXXX"));
    if (!folder.isValid()) {
        staged.code = MailCode::AttachmentOpenFailure;
        return staged;
    }
    for (const QString& path : attachments) {
        // Repeated names get a numbered prefix: a second "a.pdf" becomes "2-a.pdf", a third
        // "3-a.pdf".
        QString target = folder.path() + u'/' + QFileInfo(path).fileName();
        // Two attachments of one name keep both.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = folder.path() + QStringLiteral("/%1-").arg(n) + QFileInfo(path).fileName();
        if (!files::CopyFile(files::LocalName(path), files::LocalName(target), 64 * 1024)) {
            staged.code = MailCode::AttachmentOpenFailure;
            return staged; // the folder goes with `folder`
        }
        staged.paths.append(target);
    }
    // Reached only when every copy worked; each earlier return lets QTemporaryDir delete the
    // partly filled folder.
    folder.setAutoRemove(false);
    staged.folder = folder.path();
    return staged;
}

QString outboxFolder() { return XdgFolders::cacheHome() + QStringLiteral("/parlora/outbox"); }

} // namespace MailHandover
