// Claws Mail: a mailto: address to compose, the files after --attach.
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/MailEncoding.h"

#include <memory>

namespace MailHandover {
namespace {

class ClawsMailCommand final : public ComposeCommand {
public:
    QString family() const override { return QStringLiteral("claws-mail"); }

    bool runs(const QString& programName) const override { return programName == QLatin1String("claws-mail"); }

    // Builds "--compose" followed by the message's mailto: address (mailtoUrl with its second
    // argument false), then one "--attach" option followed by one file URL per attachment;
    // "--attach" is left out entirely when there are none.
    LaunchPlan plan(const QStringList& execArguments, const MailMessage& m) const override {
        QStringList arguments;
        arguments << QStringLiteral("--compose") << mailtoUrl(m, false);
        if (!m.attachments.isEmpty()) {
            arguments << QStringLiteral("--attach");
            for (const QString& file : m.attachments)
                arguments << fileUrl(file);
        }
        // keepProgramAndEnvPrefix takes the handler's own Exec arguments and these new arguments
        // and turns them into the launch plan.
        return keepProgramAndEnvPrefix(execArguments, arguments);
    }
};

} // namespace

std::unique_ptr<ComposeCommand> makeClawsMailCommand() { return std::make_unique<ClawsMailCommand>(); }

} // namespace MailHandover
