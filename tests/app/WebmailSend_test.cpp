// Web mail: the desktop's mailto: handler is a browser, and a mailto: link
// carries no attachment. The compose page opens with the recipients,
// subject and body, and the voice message is put at the user's hand: on
// the clipboard as a file and selected in the file manager (a stand-in
// service on a private session bus), with one notice that says so.
#include "VoiceMessageFixture.h"
#include "app/SendCommand.h"
#include "app/TakeKeeper.h"
#include "support/FileContents.h"
#include "support/MailTestSupport.h"
#include "support/PrivateSessionBus.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

class WebmailSendTest : public VoiceMessageTest {
protected:
    PrivateSessionBus bus;
    TestDesktop desktop;
    QTemporaryDir record;
};

TEST_F(WebmailSendTest, BrowserGetsTheMailAndTheMessageIsOnTheClipboardAndShown) {
    ASSERT_TRUE(bus.running());
    FileManagerStandIn fileManager(record.filePath(QStringLiteral("shown")));
    ASSERT_TRUE(fileManager.ready());
    desktop.installStandIn(QStringLiteral("firefox"));
    desktop.registerHandler(QStringLiteral("firefox %u"), QStringLiteral("firefox.desktop"),
                            "Categories=Network;WebBrowser;\n");
    recordFromTheMicrophone(1500);
    ASSERT_GT(takeSeconds, 1.0);
    window->xpbSendClick();
    const QByteArray compressed = bytesOf(window->sendCommand().lastAttachment());

    // A browser still busy when the hand-over's grace time ends counts as
    // started: on a busy machine its record may come later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.recordedArguments().has_value(); }, 30000))
        << "the browser was not started";
    const auto arguments = desktop.recordedArguments();
    const ComposedMail mail = readAs(ClientKind::Other, *arguments);
    EXPECT_TRUE(mail.otherFields.isEmpty()) << mail.otherFields.join(u'|').toStdString();
    EXPECT_TRUE(mail.body.startsWith(QStringLiteral("Hello, open the voice file.\r\n"))) << mail.body.toStdString();
    EXPECT_TRUE(mail.attachments.isEmpty());

    // One notice; its last line is the file the user attaches.
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(
        dialogs.shown[0].startsWith(QStringLiteral("Your e-mail program cannot take the attachment from Parlora. "
                                                   "The voice message is on the clipboard")));
    const QString atHand = dialogs.shown[0].section(u'\n', -1);
    EXPECT_EQ(bytesOf(atHand), compressed);
    EXPECT_TRUE(QFileInfo(atHand).fileName().startsWith(QStringLiteral("PLO_")));

    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->urls(), QList<QUrl>{QUrl::fromLocalFile(atHand)});
    const QString shown = record.filePath(QStringLiteral("shown"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !linesOf(shown).isEmpty(); }, 10000));
    EXPECT_EQ(linesOf(shown), QStringList{QUrl::fromLocalFile(atHand).toString()});

    // The take counts as sent: closing asks nothing.
    EXPECT_FALSE(window->takeKeeper().isUnsaved());
}

} // namespace
