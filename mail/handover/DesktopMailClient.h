#pragma once
// The desktop's mail client, found through its mailto: handler. Clients
// whose command lines are known (see ComposeCommand) also receive the
// attachments, any other receives a mailto: address without them and the
// caller tells the user where the files are.
//
// Safety: every program is started from an argument list, never through a
// shell, and every value (address, subject, body, file name) is encoded for
// the client's own parser, so that no value can add a recipient, a header,
// an attachment or a command-line option; only its own field changes.
//
// Attachments are copied into a per-user outbox folder before the hand-over
// and the client is given the copies: the client reads them when the user
// sends, long after the program has tidied up its own folder.

#include "MailClient.h"

class DesktopMailClient final : public MailClient {
public:
    MailHandoverResult compose(const MailMessage& message) override;
    // The people of the user's desktop address books (AddressDialog); the
    // chosen address is one To recipient.
    std::optional<QList<PickedRecipient>> pickAddresses(const AddressDialogTexts& texts, unsigned editFields) override;
};
