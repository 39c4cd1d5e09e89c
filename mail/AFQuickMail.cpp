/*
 * Hands a message to the desktop mail client and reports the outcome. SendMapiMail builds a
 * MailMessage from the public fields. When FromEmail names another account, it makes that account
 * the registry default for the one compose call, and an AccountSwitch guard writes the old default
 * back afterwards. A failure code reaches its On... handler through DispatchError, or else the
 * error box of ShowFailure. ReadAccounts fills the account snapshot once, at construction.
 */
#include "AFQuickMail.h"

#include "i18n/IniLang.h"
#include "mail/handover/MailClient.h"
#include "platform/FileHandOff.h"
#include "platform/SettingsRegistry.h"
#include "platform/widgets/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QWidget>

namespace {

// Also used when SetErrorMessage gets an empty text.
const QString kDefaultErrorMessage = QStringLiteral("Error sending mail");

// Restores the default account however the hand-over ends.
class AccountSwitch {
public:
    // An empty function marks an account that was not switched; destruction then writes nothing.
    explicit AccountSwitch(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~AccountSwitch() {
        if (restore_)
            restore_();
    }
    AccountSwitch(const AccountSwitch&) = delete;
    AccountSwitch& operator=(const AccountSwitch&) = delete;

private:
    std::function<void()> restore_;
};

} // namespace

const QString TAFQuickMail::AccountManagerKey = QStringLiteral("\\Software\\Microsoft\\Internet Account Manager");
// Each subkey of AccountsKey is one account with an SMTP address value; DefaultAccountValue holds
// the default account's subkey name.
const QString TAFQuickMail::AccountsKey = TAFQuickMail::AccountManagerKey + QStringLiteral("\\Accounts");
const QString TAFQuickMail::DefaultAccountValue = QStringLiteral("Default Mail Account");
const QString TAFQuickMail::AddressValue = QStringLiteral("SMTP Email Address");

// FOwnRegistry is declared before FRegistry, so it already exists when FRegistry is set from it; a
// registry passed in is used but not owned.
TAFQuickMail::TAFQuickMail(QObject* parent, SettingsRegistry* registry)
    : QObject(parent),
      FOwnRegistry(registry ? nullptr : std::make_unique<SettingsRegistry>(SettingsRegistry::defaultPath())),
      FRegistry(registry ? registry : FOwnRegistry.get()), FErrorMessage(kDefaultErrorMessage) {
    ReadAccounts();
}

TAFQuickMail::~TAFQuickMail() = default;

void TAFQuickMail::SetErrorMessage(const QString& text) {
    FErrorMessage = text.isEmpty() ? kDefaultErrorMessage : text;
}

// Rows follow the order ReadAccounts found, so FDefaultIndex selects the default's address;
// without a default the first row is selected.
void TAFQuickMail::SetComboAccounts(QComboBox* combo) {
    FComboAccounts = combo;
    if (!combo)
        return;
    combo->clear();
    combo->addItems(FAccountAddresses);
    combo->setCurrentIndex(FDefaultIndex);
}

void TAFQuickMail::Clear() {
    ToBCCEmail.clear();
    ToCCEmail.clear();
    ToEmail.clear();
    FileNames.clear();
    TextToSend.clear();
    Subject.clear();
    FailureNote.clear();
}

// The error box appears only when no handler took the failure; either way false is returned.
bool TAFQuickMail::Send() {
    const int code = SendMapiMail();
    if (code == MailCode::Success)
        return true;
    if (!DispatchError(code))
        ShowFailure(code);
    return false;
}

void TAFQuickMail::ShowFailure(int code) {
    // With the default heading and code 5 the first line reads "Error sending mail (5).", and the
    // reason and the note follow only when they are not empty.
    QStringList lines{FErrorMessage + QStringLiteral(" (") + QString::number(code) + QStringLiteral(").")};
    const QString reason = FailureReason(code);
    if (!reason.isEmpty())
        lines.append(reason);
    if (!FailureNote.isEmpty())
        lines.append(FailureNote);
    UserDialogs::current().error(OwnerWindow(), lines.join(u'\n'));
}

// Static, so a failure reported later can be worded without a component.
QString TAFQuickMail::FailureReason(int code) {
    switch (code) {
    case MailCode::NoClient:
        return LookupMessage(
            QStringLiteral("No e-mail program is set up on this desktop. Set one up as the program for e-mail, "
                           "or attach the voice message to a mail by hand."),
            QStringLiteral("MailNoClient"));
    case MailCode::Failure:
        return LookupMessage(
            QStringLiteral(
                "The e-mail program ended with an error. Try again, or attach the voice message to a mail by hand."),
            QStringLiteral("MailClientFailed"));
    default: return {};
    }
}

int TAFQuickMail::SendMapiMail() {
    MailMessage message;
    // Each line ends in CR LF, so the lines "Hi" and "Bye" give "Hi\r\nBye\r\n".
    for (const QString& line : TextToSend)
        message.body += line + QStringLiteral("\r\n");
    message.to = ToEmail;
    message.cc = ToCCEmail;
    message.bcc = ToBCCEmail;
    message.subject = Subject;
    message.attachments = FileNames;
    // ShowDialog and ReceiptRequested have no counterpart: a desktop client
    // always shows its compose window, where the user asks for a receipt.

    bool switched = false;
    // The account is switched only when FromEmail differs from the default address, ignoring case.
    // When no account has that address, SelectAccount gives false and no restore is set up.
    if (!FromEmail.isEmpty() && FromEmail.toUpper() != FDefaultAddress.toUpper())
        switched = SelectAccount(FromEmail);
    // The guard lives to the end of the function, so the default is written back after compose and
    // any attachment message have returned.
    AccountSwitch restore(switched ? std::function<void()>([this] { RestoreDefaultAccount(); })
                                   : std::function<void()>());

    const MailHandoverResult result = MailClient::current().compose(message);
    // Files left out do not change the result; the code stays Success.
    if (result.code == MailCode::Success && !result.attachmentsLeftOut.isEmpty())
        TellWhereAttachmentsAre(result.attachmentsLeftOut);
    return result.code;
}

// A client that takes no attachment (web mail in a browser, an unknown
// program): the files are put where the user attaches them with one key or
// one drag, on the clipboard and selected in the file manager.
void TAFQuickMail::TellWhereAttachmentsAre(const QStringList& files) {
    FileHandOff::putOnClipboard(files);
    FileHandOff::showInFileManager(files);
    QStringList lines{LookupMessage(
        QStringLiteral("Your e-mail program cannot take the attachment from Parlora. The voice message is on the "
                       "clipboard and in the folder shown: paste it into the message (Ctrl+V) or drag it there."),
        QStringLiteral("AttachPaste"))};
    lines += files;
    UserDialogs::current().message(OwnerWindow(), lines.join(u'\n'));
}

bool TAFQuickMail::DispatchError(int code) {
    const Notify* handler = nullptr;
    // A code outside these six, or an event with no function assigned, returns false, so Send
    // falls back to the error box.
    switch (code) {
    case MailCode::UserAbort: handler = &OnUserAbort; break;
    case MailCode::TooManyFiles: handler = &OnTooManyFiles; break;
    case MailCode::TooManyRecipients: handler = &OnTooManyRecips; break;
    case MailCode::AttachmentNotFound: handler = &OnAttachmentNotFound; break;
    case MailCode::AttachmentOpenFailure: handler = &OnAttachmentOpenFailure; break;
    case MailCode::TextTooLarge: handler = &OnTextTooLarge; break;
    default: return false;
    }
    if (!*handler)
        return false;
    (*handler)(this);
    return true;
}

void TAFQuickMail::ReadAccounts() {
    FDefaultAccount = FRegistry->readString(AccountManagerKey, DefaultAccountValue).value_or(QString());
    for (const QString& name : FRegistry->subKeyNames(AccountsKey)) {
        const auto address = FRegistry->readString(AccountsKey + u'\\' + name, AddressValue);
        // Accounts without an address are skipped and not counted: with A (no address), B and
        // default C, C gets index 1.
        if (!address)
            continue;
        FAccountAddresses.append(*address);
        if (name == FDefaultAccount) {
            FDefaultIndex = static_cast<int>(FAccountAddresses.size()) - 1;
            FDefaultAddress = *address;
        }
    }
}

// Matches addresses ignoring case and stores the first matching subkey's name as the default;
// false when none matches or the write fails.
bool TAFQuickMail::SelectAccount(const QString& address) {
    for (const QString& name : FRegistry->subKeyNames(AccountsKey)) {
        const auto stored = FRegistry->readString(AccountsKey + u'\\' + name, AddressValue);
        if (stored && stored->toUpper() == address.toUpper())
            return FRegistry->writeString(AccountManagerKey, DefaultAccountValue, name);
    }
    return false;
}

void TAFQuickMail::RestoreDefaultAccount() {
    // Writes back the name read at construction.
    FRegistry->writeString(AccountManagerKey, DefaultAccountValue, FDefaultAccount);
}

AddressDialogTexts TAFQuickMail::AddressTexts(const QString& caption) {
    AddressDialogTexts texts;
    // The caption is used as given, without a lookup.
    texts.caption = caption;
    texts.search = LookupMessage(QStringLiteral("Search:"), QStringLiteral("SearchAddress"));
    texts.openFile = LookupMessage(QStringLiteral("Open vCard file..."), QStringLiteral("OpenVCard"));
    texts.fileFilter =
        LookupMessage(QStringLiteral("vCard files"), QStringLiteral("VCardFiles")) + QStringLiteral(" (*.vcf *.vcard)");
    texts.notRead =
        LookupMessage(QStringLiteral("These address books could not be read:"), QStringLiteral("BooksNotRead"));
    // These lookups fall back to the texts AddressDialogTexts starts with.
    texts.bookUnreadable = LookupMessage(texts.bookUnreadable, QStringLiteral("BookUnreadable"));
    texts.bookNoAccess = LookupMessage(texts.bookNoAccess, QStringLiteral("BookNoAccess"));
    texts.bookTooLarge = LookupMessage(texts.bookTooLarge, QStringLiteral("BookTooLarge"));
    texts.reading = LookupMessage(texts.reading, QStringLiteral("ReadingBooks"));
    texts.searchDescription = LookupMessage(texts.searchDescription, QStringLiteral("SearchAddressDesc"));
    texts.listDescription = LookupMessage(texts.listDescription, QStringLiteral("AddressListDesc"));
    texts.openFileDescription = LookupMessage(texts.openFileDescription, QStringLiteral("OpenVCardDesc"));
    texts.okDescription = LookupMessage(texts.okDescription, QStringLiteral("AddressOkDesc"));
    texts.cancelDescription = LookupMessage(texts.cancelDescription, QStringLiteral("AddressCancelDesc"));
    return texts;
}

bool TAFQuickMail::PickAddresses(QStringList* toList, QStringList* ccList, QStringList* bccList, unsigned editFields,
                                 const QString& caption) {
    // The dialog opens even for editFields 0, but its choice is then dropped and false returned;
    // an empty result gives false too.
    const auto picked = MailClient::current().pickAddresses(AddressTexts(caption), editFields);
    if (!picked || editFields == 0)
        return false;
    for (const PickedRecipient& recipient : *picked) {
        // Class 1 goes to toList, 2 to ccList, 3 to bccList; other classes and null lists are
        // dropped.
        QStringList* list = recipient.recipientClass == 1   ? toList
                            : recipient.recipientClass == 2 ? ccList
                            : recipient.recipientClass == 3 ? bccList
                                                            : nullptr;
        if (list)
            list->append(recipient.address);
    }
    return true;
}

QWidget* TAFQuickMail::OwnerWindow() const {
    // Messages belong to the parent widget's window; with no widget parent they go to the active
    // window, which may be null.
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget->window();
    return QApplication::activeWindow();
}
