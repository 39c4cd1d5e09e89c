// Thunderbird and its rebrands (Icedove, Betterbird): "-compose" with a
// list of fields.
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/MailEncoding.h"

#include <memory>

namespace MailHandover {
namespace {

// The argument of the -compose option.
QString composeOption(const MailMessage& m) {
    // Thunderbird splits the string at commas outside quotes and decodes
    // every unquoted value once. Encoded values hold neither commas nor
    // quotes, so each stays in its own field. The attachment list is split
    // at commas after decoding, so each file address is encoded twice.
    QStringList fields;
    const QStringList to = safeRecipients(m.to);
    if (!to.isEmpty())
        fields << QStringLiteral("to=") + encodeComponent(to.join(QLatin1String(", ")), QStringLiteral("@"));
    const QStringList cc = safeRecipients(m.cc);
    if (!cc.isEmpty())
        fields << QStringLiteral("cc=") + encodeComponent(cc.join(QLatin1String(", ")), QStringLiteral("@"));
    const QStringList bcc = safeRecipients(m.bcc);
    if (!bcc.isEmpty())
        fields << QStringLiteral("bcc=") + encodeComponent(bcc.join(QLatin1String(", ")), QStringLiteral("@"));
    fields << QStringLiteral("subject=") + encodeComponent(oneLine(m.subject));
    fields << QStringLiteral("body=") + encodeComponent(m.body);
    if (!m.attachments.isEmpty()) {
        QStringList urls;
        for (const QString& file : m.attachments)
            urls << fileUrl(file);
        fields << QStringLiteral("attachment=") + encodeComponent(urls.join(u','));
    }
    return fields.join(u',');
}

class ThunderbirdCommand final : public ComposeCommand {
public:
    QString family() const override { return QStringLiteral("thunderbird"); }

    bool runs(const QString& programName) const override {
        return programName.startsWith(QLatin1String("thunderbird")) ||
               programName.startsWith(QLatin1String("icedove")) || programName.startsWith(QLatin1String("betterbird"));
    }

    LaunchPlan plan(const QStringList& execArguments, const MailMessage& m) const override {
        QStringList arguments;
        arguments << QStringLiteral("-compose") << composeOption(m);
        return keepProgramAndEnvPrefix(execArguments, arguments);
    }
};

} // namespace

std::unique_ptr<ComposeCommand> makeThunderbirdCommand() { return std::make_unique<ThunderbirdCommand>(); }

} // namespace MailHandover
