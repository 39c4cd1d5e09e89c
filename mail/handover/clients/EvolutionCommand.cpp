// Evolution reads attach= fields of a mailto: address.
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/MailEncoding.h"

#include <memory>

namespace MailHandover {
namespace {

class EvolutionCommand final : public ComposeCommand {
public:
    QString family() const override { return QStringLiteral("evolution"); }

    // Only the exact program name "evolution" matches, so a name with a suffix or a different
    // spelling is not chosen.
    bool runs(const QString& programName) const override { return programName == QLatin1String("evolution"); }

    // The whole message, attachments included, goes as a single mailto: address, the only case
    // here that passes true as mailtoUrl's second argument.
    LaunchPlan plan(const QStringList& execArguments, const MailMessage& m) const override {
        QStringList arguments;
        arguments << mailtoUrl(m, true);
        return keepProgramAndEnvPrefix(execArguments, arguments);
    }
};

} // namespace

std::unique_ptr<ComposeCommand> makeEvolutionCommand() { return std::make_unique<EvolutionCommand>(); }

} // namespace MailHandover
