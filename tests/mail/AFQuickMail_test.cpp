/*
 * Exercises the mail component TAFQuickMail against a recording mail client, scripted message
 * boxes and a recording URL opener, with mail accounts held in a SettingsRegistry file inside a
 * temporary folder. Send hands subject, body, recipients and attachments to the client. On a
 * failure code it either fires the event bound to that code or shows one error box made of the
 * error message, the code and a reason. Account addresses and the default account are read when
 * the component is built. Send makes the sender's account the default only for the hand-over and
 * writes the earlier value back afterwards. PickAddresses sorts the recipients the client returns
 * into the caller's lists by class.
 */
#include "mail/AFQuickMail.h"
#include "platform/SettingsRegistry.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A settings registry in a temporary folder, filled with mail accounts.
class AccountStore {
public:
    // Initial content is written only when some is given, so an empty store leaves no file at all,
    // which is the case NothingStoredFindsNothing covers.
    explicit AccountStore(const QByteArray& content = {}) {
        if (!content.isEmpty()) {
            QFile f(path());
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
    }
    // The file sits inside dir_, so it goes away with the temporary folder when the store is
    // destroyed.
    QString path() const { return dir_.path() + QStringLiteral("/registry.ini"); }
    // Returns an empty array when the file cannot be opened, for example before anything has been
    // written.
    QByteArray content() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads through the same registry object the component uses. "<absent>" marks a missing value
    // so that it cannot be mistaken for an empty one.
    QString defaultAccount() const {
        return registry.readString(TAFQuickMail::AccountManagerKey, TAFQuickMail::DefaultAccountValue)
            .value_or(QStringLiteral("<absent>"));
    }
    void setDefaultAccount(const QString& name) {
        registry.writeString(TAFQuickMail::AccountManagerKey, TAFQuickMail::DefaultAccountValue, name);
    }

private:
    // dir_ is declared before registry so it is constructed first. The initialiser of registry
    // calls path(), which needs the temporary folder to exist.
    QTemporaryDir dir_;

public:
    // This is public so tests can pass its address to TAFQuickMail. The fixture declares store
    // before mail, so the registry is built first and outlives the component.
    SettingsRegistry registry{path()};
};

// Account 1 has an SMTP address. Account 2 has only a news server and so no address. Account 3 is
// the default, and its address has capital letters, which the case-sensitivity tests rely on.
const QByteArray kThreeAccounts =
    "[Software\\Microsoft\\Internet Account Manager]\nDefault Mail Account=00000003\n"
    "[Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001]\nSMTP Email Address=home@example.org\n"
    "[Software\\Microsoft\\Internet Account Manager\\Accounts\\00000002]\nNNTP Server=news.example.org\n"
    "[Software\\Microsoft\\Internet Account Manager\\Accounts\\00000003]\nSMTP Email Address=Work@Example.org\n";

// Members are built in declaration order, so the recording client, dialogs and opener exist before
// the component. The store is built before mail because the component reads accounts from
// store.registry when it is constructed.
class QuickMailTest : public ::testing::Test {
protected:
    RecordingMailClient client;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    AccountStore store{kThreeAccounts};
    TAFQuickMail mail{nullptr, &store.registry};
};

// Every body line gets CRLF after it, the empty middle line and the last line included: three
// lines give "Hello, ...\r\n\r\nBye\r\n". Recipients pass with their spaces untouched. Although
// ShowDialog is true, a successful send shows no box.
TEST_F(QuickMailTest, SendHandsOverEveryFieldWithCrLfAfterEachBodyLine) {
    mail.Subject = QStringLiteral("Voice");
    mail.TextToSend = {QStringLiteral("Hello, open the voice file."), QString(), QStringLiteral("Bye")};
    mail.ToEmail = {QStringLiteral("  a@example.org ")};
    mail.ToCCEmail = {QStringLiteral("c@example.org")};
    mail.ToBCCEmail = {QStringLiteral("b@example.org")};
    mail.FileNames = {QStringLiteral("/tmp/PLO_1.wav")};
    mail.ShowDialog = true;

    EXPECT_TRUE(mail.Send());
    ASSERT_EQ(client.messages.size(), 1);
    const MailMessage& m = client.messages[0];
    EXPECT_EQ(m.subject, QStringLiteral("Voice"));
    EXPECT_EQ(m.body, QStringLiteral("Hello, open the voice file.\r\n\r\nBye\r\n"));
    EXPECT_EQ(m.to, QStringList{QStringLiteral("  a@example.org ")}); // nothing trimmed
    EXPECT_EQ(m.cc, QStringList{QStringLiteral("c@example.org")});
    EXPECT_EQ(m.bcc, QStringList{QStringLiteral("b@example.org")});
    EXPECT_EQ(m.attachments, QStringList{QStringLiteral("/tmp/PLO_1.wav")});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A default message is still handed over; nothing checks for recipients or a body before the
// client is called.
TEST_F(QuickMailTest, EmptyMessageGoesOutWithoutRecipientsOrBody) {
    EXPECT_TRUE(mail.Send());
    ASSERT_EQ(client.messages.size(), 1);
    EXPECT_TRUE(client.messages[0].to.isEmpty());
    EXPECT_TRUE(client.messages[0].body.isEmpty());
}

// The box shows the error message, then the code in parentheses and a full stop, then a newline
// and FailureReason only when that reason is non-empty. Codes 11 and 12 have no reason, so their
// box is a single line, for example "Could not send (11).".
TEST_F(QuickMailTest, FailuresShowTheErrorTextAndTheCode) {
    struct Case {
        int code;
        QString errorMessage;
        QString shown;
    } const cases[] = {
        {MailCode::NoClient, QString(),
         QStringLiteral("Error sending mail (-1).\n") + TAFQuickMail::FailureReason(MailCode::NoClient)},
        {MailCode::Failure, QString(),
         QStringLiteral("Error sending mail (2).\n") + TAFQuickMail::FailureReason(MailCode::Failure)},
        {MailCode::AttachmentNotFound, QStringLiteral("Could not send"), QStringLiteral("Could not send (11).")},
        {MailCode::AttachmentOpenFailure, QString(), QStringLiteral("Error sending mail (12).")},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so the comparison sees only the box this case produced.
        dialogs.shown.clear();
        client.result.code = c.code;
        // An empty text restores the default, which is why the cases without their own message
        // expect "Error sending mail".
        mail.SetErrorMessage(c.errorMessage);
        EXPECT_FALSE(mail.Send());
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
    }
}

// The two failures a user meets on a desktop are told in words, and the
// caller's note (where the message was kept) follows until Clear.
TEST_F(QuickMailTest, NoClientAndClientFailureSayWhatHappenedAndWhatToDo) {
    EXPECT_TRUE(
        TAFQuickMail::FailureReason(MailCode::NoClient).startsWith("No e-mail program is set up on this desktop."));
    EXPECT_TRUE(TAFQuickMail::FailureReason(MailCode::Failure).startsWith("The e-mail program ended with an error."));
    EXPECT_TRUE(TAFQuickMail::FailureReason(MailCode::AttachmentNotFound).isEmpty());
    // When the reason is empty, FailureNote still follows on its own line after the code line.
    client.result.code = MailCode::AttachmentNotFound;
    mail.FailureNote = QStringLiteral("Kept in /x.wav");
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error sending mail (11).\nKept in /x.wav")});
    // Clear empties FailureNote together with the message fields; the caller must set it again for
    // the next send.
    mail.Clear();
    EXPECT_TRUE(mail.FailureNote.isEmpty());
}

// ErrorMessage is never empty, because setting an empty string stores the default text again.
TEST_F(QuickMailTest, EmptyErrorMessageStoresTheDefault) {
    EXPECT_EQ(mail.ErrorMessage(), QStringLiteral("Error sending mail"));
    mail.SetErrorMessage(QStringLiteral("Oops"));
    EXPECT_EQ(mail.ErrorMessage(), QStringLiteral("Oops"));
    mail.SetErrorMessage(QString());
    EXPECT_EQ(mail.ErrorMessage(), QStringLiteral("Error sending mail"));
}

// Each code with an event fires that event with the component as its sender and shows no box. The
// member-pointer table lets one loop cover all six events. A new component is built per case so
// that exactly one handler is bound.
TEST_F(QuickMailTest, EachEventTakesOverItsCodeAndOnlyItsCode) {
    struct Case {
        int code;
        TAFQuickMail::Notify TAFQuickMail::*event;
    } const cases[] = {
        {MailCode::UserAbort, &TAFQuickMail::OnUserAbort},
        {MailCode::TooManyFiles, &TAFQuickMail::OnTooManyFiles},
        {MailCode::TooManyRecipients, &TAFQuickMail::OnTooManyRecips},
        {MailCode::AttachmentNotFound, &TAFQuickMail::OnAttachmentNotFound},
        {MailCode::AttachmentOpenFailure, &TAFQuickMail::OnAttachmentOpenFailure},
        {MailCode::TextTooLarge, &TAFQuickMail::OnTextTooLarge},
    };
    for (const Case& c : cases) {
        TAFQuickMail component(nullptr, &store.registry);
        TAFQuickMail* sender = nullptr;
        // Binds the handler through the member pointer; the lambda captures sender by reference so
        // the assertions below can see who called it.
        component.*(c.event) = [&](TAFQuickMail* s) { sender = s; };
        dialogs.shown.clear();
        client.result.code = c.code;
        EXPECT_FALSE(component.Send());
        EXPECT_EQ(sender, &component) << c.code;
        EXPECT_TRUE(dialogs.shown.isEmpty()) << c.code;
        // Another code still reaches the error box.
        client.result.code = MailCode::NoClient;
        sender = nullptr;
        EXPECT_FALSE(component.Send());
        EXPECT_EQ(sender, nullptr);
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error sending mail (-1).\n") +
                                             TAFQuickMail::FailureReason(MailCode::NoClient)});
    }
}

// When the client reports attachments it left out, Send still returns true. It shows one box
// ending in the file's path, opens the folder that holds the file, and puts the file's URL on the
// clipboard.
TEST_F(QuickMailTest, ClientWithoutAttachmentsLeadsTheUserToTheFile) {
    client.result.attachmentsLeftOut = {QStringLiteral("/tmp/outbox/send-1/PLO_1.wav")};
    EXPECT_TRUE(mail.Send());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral(
        "Your e-mail program cannot take the attachment from Parlora. The voice message is on the clipboard")));
    EXPECT_TRUE(dialogs.shown[0].endsWith(QStringLiteral("\n/tmp/outbox/send-1/PLO_1.wav")));
    // Without a file manager on the session bus, the folder opens.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/outbox/send-1"))});
    // mimeData can be null when nothing was put on the clipboard; the ASSERT stops the dereference
    // below in that case.
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/outbox/send-1/PLO_1.wav"))});
}

// Clear empties subject, text, all recipient lists and files. It keeps FromEmail, both flags, the
// error message and the event handlers; the UserAbort send at the end proves the handler survived.
TEST_F(QuickMailTest, ClearEmptiesTheMessageButKeepsTheSettings) {
    mail.FromEmail = QStringLiteral("home@example.org");
    mail.ShowDialog = true;
    mail.ReceiptRequested = true;
    mail.SetErrorMessage(QStringLiteral("Oops"));
    bool called = false;
    mail.OnUserAbort = [&](TAFQuickMail*) { called = true; };
    mail.Subject = QStringLiteral("s");
    mail.TextToSend << QStringLiteral("t");
    mail.ToEmail << QStringLiteral("a");
    mail.ToCCEmail << QStringLiteral("b");
    mail.ToBCCEmail << QStringLiteral("c");
    mail.FileNames << QStringLiteral("f");

    mail.Clear();

    EXPECT_TRUE(mail.Subject.isEmpty());
    EXPECT_TRUE(mail.TextToSend.isEmpty() && mail.ToEmail.isEmpty() && mail.ToCCEmail.isEmpty() &&
                mail.ToBCCEmail.isEmpty() && mail.FileNames.isEmpty());
    EXPECT_EQ(mail.FromEmail, QStringLiteral("home@example.org"));
    EXPECT_TRUE(mail.ShowDialog && mail.ReceiptRequested);
    EXPECT_EQ(mail.ErrorMessage(), QStringLiteral("Oops"));
    client.result.code = MailCode::UserAbort;
    mail.Send();
    EXPECT_TRUE(called);
}

// --- Accounts ---------------------------------------------------------------

TEST_F(QuickMailTest, SnapshotListsAccountsWithAnAddressAndFindsTheDefault) {
    // Only accounts with an SMTP address are listed. DefaultIndex is a position in that filtered
    // list, so account 00000003 comes out as index 1, not 2.
    EXPECT_EQ(mail.AccountAddresses(), (QStringList{"home@example.org", "Work@Example.org"}));
    EXPECT_EQ(mail.DefaultAccount(), QStringLiteral("00000003"));
    EXPECT_EQ(mail.DefaultAddress(), QStringLiteral("Work@Example.org"));
    EXPECT_EQ(mail.DefaultIndex(), 1); // the account without an address does not count
}

// With no registry file, every lookup is empty and DefaultIndex is 0, not a negative value.
TEST(QuickMailAccounts, NothingStoredFindsNothing) {
    AccountStore empty;
    TAFQuickMail mail(nullptr, &empty.registry);
    EXPECT_TRUE(mail.AccountAddresses().isEmpty());
    EXPECT_TRUE(mail.DefaultAccount().isEmpty());
    EXPECT_TRUE(mail.DefaultAddress().isEmpty());
    EXPECT_EQ(mail.DefaultIndex(), 0);
}

// The default name "acct" does not match the key "ACCT", so the account is listed but is not found
// as the default.
TEST(QuickMailAccounts, DefaultAccountNameComparesWithCase) {
    AccountStore store("[Software\\Microsoft\\Internet Account Manager]\nDefault Mail Account=acct\n"
                       "[Software\\Microsoft\\Internet Account Manager\\Accounts\\ACCT]\nSMTP Email Address=a@b.c\n");
    TAFQuickMail mail(nullptr, &store.registry);
    EXPECT_EQ(mail.AccountAddresses(), QStringList{"a@b.c"});
    EXPECT_TRUE(mail.DefaultAddress().isEmpty());
}

// SetComboAccounts replaces existing items, so "old item" is gone and two remain, and it selects
// DefaultIndex. Setting null only detaches the combo and leaves its items in place.
TEST_F(QuickMailTest, ComboBoxShowsTheAccountsWithTheDefaultSelected) {
    QComboBox combo;
    combo.addItem(QStringLiteral("old item"));
    mail.SetComboAccounts(&combo);
    EXPECT_EQ(mail.ComboAccounts(), &combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("home@example.org"));
    EXPECT_EQ(combo.currentIndex(), 1);
    mail.SetComboAccounts(nullptr);
    EXPECT_EQ(mail.ComboAccounts(), nullptr);
    EXPECT_EQ(combo.count(), 2);
}

// FromEmail matches an account's address without regard to case, and that account is the default
// while the client composes. Afterwards the value read at construction is written back,
// overwriting the change another program made in the meantime.
TEST_F(QuickMailTest, SenderAccountIsTheDefaultDuringTheHandOverOnly) {
    QString defaultDuringCompose;
    client.duringCompose = [&] {
        defaultDuringCompose = store.defaultAccount();
        store.setDefaultAccount(QStringLiteral("changed by another program"));
    };
    mail.FromEmail = QStringLiteral("HOME@example.org");
    mail.Send();
    EXPECT_EQ(defaultDuringCompose, QStringLiteral("00000001"));
    EXPECT_EQ(store.defaultAccount(), QStringLiteral("00000003")); // the value read at construction
}

// The earlier default is written back even when the client reports a failure.
TEST_F(QuickMailTest, AccountIsRestoredAfterAFailedHandOverToo) {
    client.result.code = MailCode::NoClient;
    mail.FromEmail = QStringLiteral("home@example.org");
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(store.defaultAccount(), QStringLiteral("00000003"));
}

// One sender belongs to the account that is already the default, written in other letter case; the
// other sender belongs to no account. In neither case is anything switched or restored, so the
// change made during compose survives.
TEST_F(QuickMailTest, DefaultAddressInOtherCaseOrUnknownSenderSwitchesNothing) {
    for (const QString& from : {QStringLiteral("work@EXAMPLE.org"), QStringLiteral("nobody@example.org")}) {
        const QByteArray before = store.content();
        QString defaultDuringCompose;
        client.duringCompose = [&] {
            defaultDuringCompose = store.defaultAccount();
            store.setDefaultAccount(QStringLiteral("changed by another program"));
        };
        mail.FromEmail = from;
        mail.Send();
        EXPECT_EQ(defaultDuringCompose, QStringLiteral("00000003")) << from.toStdString();
        EXPECT_EQ(store.defaultAccount(), QStringLiteral("changed by another program"))
            << from.toStdString(); // nothing restored
        // Puts the value back by hand; the byte comparison that follows then shows Send wrote
        // nothing else to the file.
        store.setDefaultAccount(QStringLiteral("00000003"));
        EXPECT_EQ(store.content(), before);
    }
}

// --- Address dialog ---------------------------------------------------------

TEST_F(QuickMailTest, PickedAddressesGoToTheListOfTheirClass) {
    // Classes 1, 2 and 3 go to the To, CC and BCC lists, and class 4 is dropped. Entries keep any
    // "SMTP:" prefix. Passing a null CC list discards the CC pick, and existing entries stay with
    // new ones appended after them.
    client.picked = QList<PickedRecipient>{{1, QStringLiteral("SMTP:to@x")},
                                           {2, QStringLiteral("cc@x")},
                                           {3, QStringLiteral("bcc@x")},
                                           {4, QStringLiteral("odd@x")}};
    QStringList to{QStringLiteral("kept")}, bcc;
    EXPECT_TRUE(mail.PickAddresses(&to, nullptr, &bcc, 1, QStringLiteral("Select an address by double click")));
    EXPECT_EQ(to, (QStringList{"kept", "SMTP:to@x"}));
    EXPECT_EQ(bcc, QStringList{"bcc@x"});
    EXPECT_EQ(client.pickCaptions, QStringList{"Select an address by double click"});
    // The dialog's own texts come through the message lookup; the file
    // filter keeps its patterns whatever the language.
    ASSERT_EQ(client.pickTexts.size(), 1);
    EXPECT_FALSE(client.pickTexts[0].search.isEmpty());
    EXPECT_FALSE(client.pickTexts[0].notRead.isEmpty());
    // The translated description may change with the language, but the bracketed patterns at the
    // end must stay the same.
    EXPECT_TRUE(client.pickTexts[0].fileFilter.endsWith(QStringLiteral(" (*.vcf *.vcard)")));
}

// With all three list pointers null, PickAddresses returns false even though the client has a
// pick. With a list but no dialog, since picked is reset, it returns false and leaves the list
// unchanged.
TEST_F(QuickMailTest, PickAddressesFailsWithoutEditFieldsOrDialog) {
    client.picked = QList<PickedRecipient>{{1, QStringLiteral("to@x")}};
    QStringList to;
    EXPECT_FALSE(mail.PickAddresses(&to, nullptr, nullptr, 0, QString()));
    client.picked.reset();
    EXPECT_FALSE(mail.PickAddresses(&to, nullptr, nullptr, 1, QString()));
    EXPECT_TRUE(to.isEmpty());
}

// --- End to end through a desktop without a mail client -----------------------

TEST(QuickMailDesktop, NoMailtoHandlerShowsMinusOne) {
    // Runs without the recording client. The test desktop has no handler for mailto links, so Send
    // fails with code -1 and shows the NoClient reason.
    TestDesktop desktop;
    ScriptedDialogs dialogs;
    AccountStore store;
    TAFQuickMail mail(nullptr, &store.registry);
    mail.Subject = QStringLiteral("x");
    mail.ShowDialog = true;
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error sending mail (-1).\n") +
                                         TAFQuickMail::FailureReason(MailCode::NoClient)});
}

} // namespace
