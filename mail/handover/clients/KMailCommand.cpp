// KMail: one option per field, recipients after the options.
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/MailEncoding.h"

#include <memory>

namespace MailHandover {
namespace {

class KMailCommand final : public ComposeCommand {
public:
    QString family() const override { return QStringLiteral("kmail"); }

    bool runs(const QString& programName) const override { return programName == QLatin1String("kmail"); }

    LaunchPlan plan(const QStringList& execArguments, const MailMessage& m) const override {
        QStringList arguments;
        // --name=value keeps a value that starts with '-' a value.
        const QString subject = oneLine(m.subject);
        if (!subject.isEmpty())
            arguments << QStringLiteral("--subject=") + subject;
        if (!m.body.isEmpty())
            arguments << QStringLiteral("--body=") + m.body;
        const QStringList cc = safeRecipients(m.cc);
        if (!cc.isEmpty())
            arguments << QStringLiteral("--cc=") + cc.join(QLatin1String(", "));
        const QStringList bcc = safeRecipients(m.bcc);
        if (!bcc.isEmpty())
            arguments << QStringLiteral("--bcc=") + bcc.join(QLatin1String(", "));
        for (const QString& file : m.attachments)
            arguments << QStringLiteral("--attach=") + fileUrl(file);
        // Recipients come last, after the end of the options; a recipient
        // that looks like a URL was quoted by safeRecipient, so KMail
        // cannot take it for a file to attach.
        const QStringList to = safeRecipients(m.to);
        if (!to.isEmpty())
            arguments << QStringLiteral("--") << to;
        return keepProgramAndEnvPrefix(execArguments, arguments);
    }
};

} // namespace

std::unique_ptr<ComposeCommand> makeKMailCommand() { return std::make_unique<KMailCommand>(); }

} // namespace MailHandover
