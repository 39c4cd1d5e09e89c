#pragma once
// The attachments of a hand-over are copied into a per-user outbox folder
// and the client is given the copies: the client reads them when the user
// sends, long after the program has tidied up its own folder. Copies older
// than a week are removed at the next hand-over.

#include "MailClient.h"

#include <QString>
#include <QStringList>

namespace MailHandover {

// $XDG_CACHE_HOME/parlora/outbox: the attachment copies of recent hand-overs.
QString outboxFolder();

struct StagedFiles {
    int code = MailCode::Success;
    QString folder;
    QStringList paths;
};

// Checks every attachment, then copies them all into a new folder of the
// outbox (the client's own, when it runs in a sandbox); on failure nothing
// is left there. Copies older than a week go from every outbox.
StagedFiles stageAttachments(const QStringList& attachments, const QString& outbox = outboxFolder());

} // namespace MailHandover
