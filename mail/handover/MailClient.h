#pragma once
// Hands a composed message to the user's own mail client, whose compose
// window opens with it: the stand-in for the system's simple mail
// interface. DesktopMailClient is the desktop's client; tests install
// their own.

#include "mail/contacts/AddressDialogTexts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MailMessage {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    QStringList attachments; // full paths
};

// Result codes of a hand-over, the same numbers the mail interface used.
namespace MailCode {
constexpr int Success = 0;
constexpr int UserAbort = 1;
constexpr int Failure = 2; // the client reported failure
constexpr int TooManyFiles = 9;
constexpr int TooManyRecipients = 10;
constexpr int AttachmentNotFound = 11;
constexpr int AttachmentOpenFailure = 12;
constexpr int TextTooLarge = 18;
constexpr int NoClient = -1; // no mail client registered, or it cannot start
} // namespace MailCode

struct MailHandoverResult {
    int code = MailCode::Success;
    // Copies of attachments the client could not take by itself; the user
    // attaches them in the compose window.
    QStringList attachmentsLeftOut;
};

// A recipient chosen in a mail client's address dialog.
struct PickedRecipient {
    int recipientClass = 1; // 1 to, 2 cc, 3 bcc
    QString address;
};

class MailClient {
public:
    virtual ~MailClient() = default;

    // Opens the client's compose window with the message.
    virtual MailHandoverResult compose(const MailMessage& message) = 0;

    // The address dialog: the chosen recipients, or nothing when there is
    // no such dialog or it was cancelled.
    virtual std::optional<QList<PickedRecipient>> pickAddresses(const AddressDialogTexts& texts, unsigned editFields);

    // The client in use: the desktop's unless a test installed another.
    static MailClient& current();
    // Installs a client (not owned); nullptr brings back the desktop's.
    static void install(MailClient* client);
};
