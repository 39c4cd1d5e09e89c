// Any other client: its own Exec line with a mailto: address in place of
// its field codes. A mailto: address carries no attachments that every
// client honours, so the caller tells the user where the files are.
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/MailEncoding.h"

#include <memory>

namespace MailHandover {
namespace {

// Replaces the field codes of one Exec argument; false when the argument
// was nothing but a code that expands to nothing.
bool expandFieldCodes(const QString& argument, const QString& url, QString& out, bool& urlUsed) {
    out.clear();
    bool onlyCodes = true;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'%' || i + 1 == argument.size()) {
            out.append(argument[i]);
            onlyCodes = false;
            continue;
        }
        const QChar code = argument[++i];
        if (code == u'%') {
            out.append(u'%');
            onlyCodes = false;
        } else if (code == u'u' || code == u'U') {
            out.append(url);
            urlUsed = true;
            onlyCodes = false;
        }
        // Every other code (%f %F %i %c %k ...) has no value for a mailto: address.
    }
    return !(onlyCodes && out.isEmpty());
}

class MailtoCommand final : public ComposeCommand {
public:
    QString family() const override { return {}; }

    // Never chosen by name: the command of every client of no known family.
    bool runs(const QString&) const override { return false; }

    LaunchPlan plan(const QStringList& execArguments, const MailMessage& m) const override {
        const QString url = mailtoUrl(m, false);
        LaunchPlan plan;
        plan.program = execArguments.first();
        plan.attachmentsIncluded = m.attachments.isEmpty();
        bool urlUsed = false;
        for (qsizetype i = 1; i < execArguments.size(); ++i) {
            QString expanded;
            if (expandFieldCodes(execArguments[i], url, expanded, urlUsed))
                plan.arguments << expanded;
        }
        if (!urlUsed)
            plan.arguments << url;
        return plan;
    }
};

} // namespace

std::unique_ptr<ComposeCommand> makeMailtoCommand() { return std::make_unique<MailtoCommand>(); }

} // namespace MailHandover
