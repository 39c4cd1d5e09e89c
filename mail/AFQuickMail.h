#pragma once
// TAFQuickMail: the mail component. Callers fill its lists and subject,
// set ShowDialog, call Send (which reports its own failures) and then Clear.
// The message goes to the user's own mail client through platform/mail/MailClient,
// which opens the client's compose window with it.
//
// The component also takes a snapshot of the mail accounts recorded in the
// per-user settings registry, so that a message can go out from a chosen
// sender address: the account of FromEmail is made the default for the one
// hand-over and the previous default is written back afterwards.

#include "mail/handover/MailClient.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class SettingsRegistry;

class TAFQuickMail : public QObject {
    Q_OBJECT
public:
    using Notify = std::function<void(TAFQuickMail* sender)>;

    // registry: where the accounts live (not owned); nullptr uses the
    // per-user store at SettingsRegistry::defaultPath().
    explicit TAFQuickMail(QObject* parent = nullptr, SettingsRegistry* registry = nullptr);
    ~TAFQuickMail() override;

    // Read and written directly. Assigning a list copies its lines.
    QString FromEmail;      // selects the sending account; empty: the default one
    QStringList TextToSend; // body lines
    QStringList ToEmail;    // one address per line
    QString Subject;
    QStringList ToCCEmail;
    QStringList ToBCCEmail;
    QStringList FileNames; // full paths of the attachments
    bool ShowDialog = false;
    bool ReceiptRequested = false;
    // Lines added to the error box of a failed hand-over (where the caller
    // kept what it meant to send); emptied by Clear.
    QString FailureNote;

    // Reporting of one failure code each, taken over from the error box.
    Notify OnAttachmentNotFound;
    Notify OnAttachmentOpenFailure;
    Notify OnTooManyFiles;
    Notify OnTooManyRecips;
    Notify OnTextTooLarge;
    Notify OnUserAbort;

    const QString& ErrorMessage() const { return FErrorMessage; }
    // An empty text stores "Error sending mail".
    void SetErrorMessage(const QString& text);

    QComboBox* ComboAccounts() const { return FComboAccounts; }
    // Fills the combo box with the account addresses and selects the
    // default account's; a null box is only stored. Not owned.
    void SetComboAccounts(QComboBox* combo);

    // Hands the message to the mail client; true on success. A failure is
    // reported by its event or by the error box, then false is returned.
    bool Send();
    // What Send shows when the hand-over failed with `code` (and no event
    // handler took the failure); also for a client that fails later.
    void ShowFailure(int code);
    // What went wrong in words the user can act on, for the codes that
    // have such words (no mail client, the client failed); else empty.
    static QString FailureReason(int code);
    // Empties the recipients, attachments, body, subject and failure note; keeps
    // FromEmail, ShowDialog, ReceiptRequested, ErrorMessage and the events.
    void Clear();
    // The address dialog's texts in the active language.
    static AddressDialogTexts AddressTexts(const QString& caption);
    // The mail client's address dialog: appends the chosen addresses to the
    // list of their class (absent lists skip theirs). False when there was
    // no dialog, it was cancelled, or editFields is 0.
    bool PickAddresses(QStringList* toList, QStringList* ccList, QStringList* bccList, unsigned editFields,
                       const QString& caption);

    // The account snapshot taken at construction.
    const QString& DefaultAccount() const { return FDefaultAccount; }
    const QString& DefaultAddress() const { return FDefaultAddress; }
    int DefaultIndex() const { return FDefaultIndex; }
    const QStringList& AccountAddresses() const { return FAccountAddresses; }

    // Registry locations of the accounts.
    static const QString AccountManagerKey;
    static const QString AccountsKey;
    static const QString DefaultAccountValue;
    static const QString AddressValue;

protected:
    // Builds the message and hands it over; returns the result code.
    int SendMapiMail();
    void ReadAccounts();
    bool SelectAccount(const QString& address);
    void RestoreDefaultAccount();
    // True when an event took the code over.
    bool DispatchError(int code);

private:
    void TellWhereAttachmentsAre(const QStringList& files);
    QWidget* OwnerWindow() const;

    std::unique_ptr<SettingsRegistry> FOwnRegistry;
    SettingsRegistry* FRegistry;
    QString FErrorMessage;
    QComboBox* FComboAccounts = nullptr;
    QString FDefaultAccount;
    QString FDefaultAddress;
    int FDefaultIndex = 0;
    QStringList FAccountAddresses;
};
