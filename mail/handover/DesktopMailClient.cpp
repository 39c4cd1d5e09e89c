#include "DesktopMailClient.h"

#include "AttachmentOutbox.h"
#include "ClientLauncher.h"
#include "ComposeCommand.h"
#include "DesktopEntry.h"
#include "EmailPortal.h"
#include "LateOutcomes.h"
#include "MailEncoding.h"
#include "MailtoHandler.h"
#include "SandboxedClient.h"
#include "mail/contacts/AddressDialog.h"
#include "mail/contacts/readers/AddressBookReader.h"

#include <QApplication>
#include <QDir>

namespace {

// How long a starting client may take to hand the message to a running
// instance before it counts as having opened its own window.
constexpr int kClientGraceMs = 2000;

struct Handler {
    QStringList execArguments; // empty when there is no handler
    MailHandover::SandboxOfClient sandbox;
};

// The mailto: handler: its Exec arguments and the sandbox it runs in.
Handler mailtoHandler() {
    using namespace MailHandover;
    const auto id = defaultMailtoHandler();
    const auto desktopFile = id ? desktopFilePath(*id) : std::nullopt;
    const auto exec = desktopFile ? readExec(*desktopFile) : std::nullopt;
    if (!exec)
        return {};
    Handler handler{splitExec(*exec), {}};
    handler.sandbox = sandboxOfEntry(*desktopFile, handler.execArguments);
    return handler;
}

int codeOfFailedLaunch(MailHandover::LaunchOutcome outcome) {
    using MailHandover::LaunchOutcome;
    if (outcome == LaunchOutcome::NotStarted)
        return MailCode::NoClient;
    // A message longer than the system allows on a command line.
    if (outcome == LaunchOutcome::ArgumentsTooLarge)
        return MailCode::TextTooLarge;
    return MailCode::Failure;
}

} // namespace

MailHandoverResult DesktopMailClient::compose(const MailMessage& message) {
    using namespace MailHandover;
    MailHandoverResult result;
    const Handler handler = mailtoHandler();
    const QStringList& execArguments = handler.execArguments;
    // Inside a sandbox only the portal reaches the user's client; a
    // sandboxed client of no known family takes attachments only from it.
    const bool portalFirst =
        runsInFlatpak() || (handler.sandbox.kind != Sandbox::None && identify(execArguments).isEmpty());
    if (execArguments.isEmpty() && !portalFirst) {
        result.code = MailCode::NoClient;
        return result;
    }

    // A sandboxed client reads its copies from inside its own sandbox.
    const StagedFiles staged = stageAttachments(message.attachments, outboxFolderFor(handler.sandbox));
    if (staged.code != MailCode::Success) {
        result.code = staged.code;
        return result;
    }
    MailMessage handed = message;
    handed.attachments = staged.paths;
    if (portalFirst) {
        if (const std::optional<int> code = composeThroughPortal(handed)) {
            if (*code != MailCode::Success && !staged.folder.isEmpty())
                QDir(staged.folder).removeRecursively();
            result.code = *code;
            return result;
        }
        // No portal on the bus: on as without one.
        if (execArguments.isEmpty()) {
            if (!staged.folder.isEmpty())
                QDir(staged.folder).removeRecursively();
            result.code = MailCode::NoClient;
            return result;
        }
    }
    const auto plan = planLaunch(execArguments, handed);
    LateWatch late;
    const LaunchOutcome outcome =
        plan ? launch(plan->program, plan->arguments, kClientGraceMs, &late) : LaunchOutcome::NotStarted;
    // A client still running may yet fail with the message: its end is heard.
    if (outcome == LaunchOutcome::Running)
        LateOutcomes::instance().watch(late);
    if (outcome != LaunchOutcome::Running && outcome != LaunchOutcome::ExitedOk) {
        if (!staged.folder.isEmpty())
            QDir(staged.folder).removeRecursively();
        result.code = codeOfFailedLaunch(outcome);
        return result;
    }
    if (!plan->attachmentsIncluded)
        result.attachmentsLeftOut = staged.paths;
    return result;
}

std::optional<QList<PickedRecipient>> DesktopMailClient::pickAddresses(const AddressDialogTexts& texts, unsigned) {
    AddressDialog dialog(texts, QApplication::activeWindow());
    // Read while the dialog is open: a large book would otherwise keep the
    // window frozen before the dialog even shows.
    dialog.readInBackground(readDesktopAddressBooks);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto chosen = dialog.chosen();
    if (!chosen)
        return std::nullopt;
    // The client shows the name beside the address, as the user picked it.
    return QList<PickedRecipient>{PickedRecipient{1, MailHandover::mailbox(chosen->name, chosen->address)}};
}
