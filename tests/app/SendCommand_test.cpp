// The send command end to end: the real device holds the take, the real
// codec compresses it, and a stand-in mail client registered as the
// desktop's mailto: handler receives the message on its command line.
#include "addressbook/PhotoTile.h"
#include "addressbook/USendMail.h"
#include "app/SendCommand.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/handover/MailClient.h"
#include "platform/DesktopWindows.h"
#include "platform/IniFile.h"
#include "sound/RecordingDevice.h"
#include "support/ContactFixtures.h"
#include "support/MailTestSupport.h"
#include "support/Media.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// kind selects the parser for the recorded command line. program is the name installed and
// registered as the mailto: handler, and it also becomes the suffix of the parameterised test
// name.
struct ClientCase {
    ClientKind kind;
    const char* program;
};

class SendTest : public ::testing::Test {
protected:
    // SetUp loads the speech file named by PARLORA_TEST_SPEECH into the window's player and sets
    // HasTake, so every send has a real take to compress.
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        window = std::make_unique<TFMain>();
        // The codec dialog is published through Windows::FSetCodec for the send to use. TearDown
        // sets it back to null before the members are destroyed, so it never points at a deleted
        // dialog.
        codecDialog = std::make_unique<TFSetCodec>(window.get(), window->lbCodec);
        Windows::FSetCodec = codecDialog.get();
        const QString speech = qEnvironmentVariable("PARLORA_TEST_SPEECH");
        ASSERT_FALSE(speech.isEmpty()) << "the test sound server is not running (scripts/test-audio.sh)";
        ASSERT_TRUE(window->MediaPlayer1->open(speech));
        window->MediaPlayer1->seekToEnd();
        window->HasTake = true;
        // length is in ms. A 2500 ms take gives 2.5, which is later compared with the probed
        // attachment's duration to within 0.1 s.
        takeSeconds = window->MediaPlayer1->length() / 1000.0;
    }
    void TearDown() override {
        Windows::FSetCodec = nullptr;
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    // Registering "<program> %u" as the handler means the desktop starts that program with the
    // mailto: URL in place of %u; recordedArguments then returns what it received.
    void useClient(const ClientCase& client) {
        desktop.installStandIn(QString::fromUtf8(client.program));
        desktop.registerHandler(QString::fromUtf8(client.program) + QStringLiteral(" %u"));
    }
    // When no client started, an empty optional would have nothing to parse. A ComposedMail with
    // the marker text in its last field is returned, so the expectations fail and print it.
    ComposedMail received(ClientKind kind) {
        const auto args = desktop.recordedArguments();
        return args ? readAs(kind, *args)
                    : ComposedMail{{}, {}, {}, {}, {}, {}, {QStringLiteral("<client not started>")}};
    }

    TestFolder folder;
    TestDesktop desktop;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFMain> window;
    std::unique_ptr<TFSetCodec> codecDialog;
    double takeSeconds = 0;
};

// With the notice on, the body is the greeting, three empty lines, then four notice lines, each
// ending in CRLF. Only %1 is a place marker for arg, so "100% freeware" is left as it is.
const QString kNoticeBody = QStringLiteral("Hello, open the voice file.\r\n\r\n\r\n\r\nVoice message made "
                                           "with:\r\nParlora\r\n%1\r\nIt's 100% freeware!\r\n")
                                .arg(QStringLiteral(PARLORA_WEBSITE_HOST));

class SendToEachClient : public SendTest, public ::testing::WithParamInterface<ClientCase> {};

// No Config.ini is written here, so the codec defaults to TrueSpeech in a .wav, and the built-in
// body with the notice is sent.
TEST_P(SendToEachClient, ReceivesSubjectBodyAndAnAttachmentThatOutlivesTheCleanUp) {
    useClient(GetParam());
    window->xpbSendClick();
    // Any dialog means the send failed; the joined texts show which one.
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    const ComposedMail mail = received(GetParam().kind);
    EXPECT_TRUE(mail.otherFields.isEmpty()) << mail.otherFields.join("|").toStdString();
    EXPECT_EQ(mail.subject, "");
    EXPECT_EQ(mail.body, kNoticeBody);
    EXPECT_TRUE(mail.to.isEmpty());
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_TRUE(QFileInfo(mail.attachments[0]).fileName().startsWith("PLO_"));
    EXPECT_TRUE(mail.attachments[0].endsWith(".wav"));

    // The window is back and its clean-up has run: the client's file is still there.
    EXPECT_FALSE(window->isMinimized());
    // The activation handler runs the clean-up of sent files; the attachment must survive it
    // because the client may still read it.
    window->FMainOnActivate();
    const ProbedAudio probed = ProbeAudio(mail.attachments[0]);
    ASSERT_TRUE(probed.ok) << mail.attachments[0].toStdString();
    EXPECT_EQ(probed.codec, "truespeech");
    // The probe compares the compressed file's duration with the player's take, to within 0.1 s.
    EXPECT_NEAR(probed.seconds, takeSeconds, 0.1);
    EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
    EXPECT_TRUE(window->HasTake); // the button with "AutoNewFile" absent keeps the take
}

INSTANTIATE_TEST_SUITE_P(Clients, SendToEachClient,
                         ::testing::Values(ClientCase{ClientKind::Thunderbird, "thunderbird"},
                                           ClientCase{ClientKind::Evolution, "evolution"},
                                           ClientCase{ClientKind::KMail, "kmail"},
                                           ClientCase{ClientKind::ClawsMail, "claws-mail"}),
                         [](const auto& info) {
                             // gtest test names may hold only letters, digits and underscores, so
                             // the hyphen is removed: "claws-mail" becomes "clawsmail".
                             return QString::fromUtf8(info.param.program).remove(u'-').toStdString();
                         });

// Notice=0 drops the notice lines. In BodyText, "*|*" becomes a line break: "Hi,*|*listen to
// this." gives "Hi,\r\nlisten to this.\r\n", followed by the three empty lines.
TEST_F(SendTest, NoticeOffAndTextsFromTheLanguageFile) {
    useClient({ClientKind::Thunderbird, "thunderbird"});
    IniFile config(folder.file("Config.ini"));
    config.writeString("Mail", "Notice", "0");
    IniFile language(folder.file("Languages/English.ini"));
    language.writeString("Misc", "Subject", "Your message");
    language.writeString("Misc", "BodyText", "Hi,*|*listen to this.");
    ActiveLanguage = "English.ini"; // as read at start from "PRL"/"UserLanguage"
    window->FormShow();             // loads the language
    ASSERT_TRUE(LanguageTexts.has_value());
    window->Enviar1Click();
    const ComposedMail mail = received(ClientKind::Thunderbird);
    EXPECT_EQ(mail.subject, "Your message");
    EXPECT_EQ(mail.body, "Hi,\r\nlisten to this.\r\n\r\n\r\n\r\n");
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_FALSE(window->HasTake); // the menu item with "AutoNewFile" absent opens a new take
}

// With no language active, the Subject and BodyText stored in Config.ini's Mail section are used.
// Only the start of the body is checked, since the notice lines follow.
TEST_F(SendTest, WithoutLanguageFileTheTextsSetInTheMailTextDialogAreSent) {
    useClient({ClientKind::Thunderbird, "thunderbird"});
    IniFile config(folder.file("Config.ini"));
    config.writeString("Mail", "Subject", "Kept subject");
    config.writeString("Mail", "BodyText", "Kept body");
    window->Enviar1Click();
    const ComposedMail mail = received(ClientKind::Thunderbird);
    EXPECT_EQ(mail.subject, "Kept subject");
    EXPECT_TRUE(mail.body.startsWith("Kept body\r\n\r\n")) << mail.body.toStdString();
}

// Catalan abbreviates every month with a blank and a dot ("de des."): the
// attachment still has one extension, the codec's.
TEST_F(SendTest, AttachmentNameKeepsOnlyTheLettersOfTheMonth) {
    useClient({ClientKind::Thunderbird, "thunderbird"});
    // The default locale is restored before any assertion, so a failing check cannot leave Catalan
    // month names for later tests.
    QLocale::setDefault(QLocale(QLocale::Catalan, QLocale::Spain));
    window->Enviar1Click();
    QLocale::setDefault(QLocale::system());
    const ComposedMail mail = received(ClientKind::Thunderbird);
    ASSERT_EQ(mail.attachments.size(), 1);
    const QString name = QFileInfo(mail.attachments[0]).fileName();
    // The name must read two digits, letters only, two digits, an underscore, six digits, then
    // ".wav". The blank and dot of "des." must be gone, leaving one dot.
    EXPECT_TRUE(QRegularExpression("^PLO_\\d\\d\\p{L}+\\d\\d_\\d{6}\\.wav$").match(name).hasMatch())
        << name.toStdString();
}

// A failed hand-over explains itself and keeps both the take and the
// compressed message, which the clean-up then leaves alone.
TEST_F(SendTest, NoMailtoHandlerSaysWhatToDoAndKeepsTheMessageAndTheTake) {
    // useClient is never called here, so no mailto: handler exists and the hand-over fails, by the
    // button and by the menu item in turn.
    for (const bool button : {true, false}) {
        dialogs.shown.clear();
        if (button)
            window->xpbSendClick();
        else
            window->Enviar1Click(); // opens a new take after a hand-over, not after a failure
        // lastAttachment is the compressed file that was kept; the error text must name this exact
        // path.
        const QString attachment = window->sendCommand().lastAttachment();
        EXPECT_EQ(dialogs.shown,
                  QStringList({"Error sending mail (-1).\n" + TAFQuickMail::FailureReason(MailCode::NoClient) +
                               "\nThe voice message was kept in this file:\n" + attachment}));
        EXPECT_TRUE(window->HasTake);
        EXPECT_GT(window->MediaPlayer1->length(), 0);
        EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
        // The kept file must outlive the activation clean-up and still hold TrueSpeech audio.
        window->FMainOnActivate();
        EXPECT_EQ(ProbeAudio(attachment).codec, "truespeech") << attachment.toStdString();
    }
}

// "MP3 LQ" as the codec changes both the attachment's extension and its content, which the probe
// confirms is mp3.
TEST_F(SendTest, WithoutCodecSendsTrueSpeechAndMp3GetsAnMp3Attachment) {
    useClient({ClientKind::KMail, "kmail"});
    IniFile(folder.file("Config.ini")).writeString("Compressor", "Codec", "MP3 LQ");
    window->xpbSendClick();
    const ComposedMail mail = received(ClientKind::KMail);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_TRUE(mail.attachments[0].endsWith(".mp3"));
    EXPECT_EQ(ProbeAudio(mail.attachments[0]).codec, "mp3");
}

TEST_F(SendTest, SendWithoutTakeAsksForARecording) {
    window->HasTake = false;
    // Enviar is called directly with the window's compression job, so its outcome can be checked.
    // Without a take it returns NoTake before any client is started.
    EXPECT_EQ(window->sendCommand().Enviar(window->compressionJob()), SendOutcome::NoTake);
    EXPECT_EQ(dialogs.shown, QStringList({"Empty file, Please record your voice first"}));
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
    EXPECT_FALSE(desktop.recordedArguments().has_value());
}

// The window steps aside for the compose window only where the program
// can bring it back: a program cannot un-minimise itself on Wayland.
TEST_F(SendTest, WindowIsMinimisedDuringTheHandOverOnlyWhereItCanComeBack) {
    const struct {
        const char* platform;
        bool minimised;
    } cases[] = {{"xcb", true}, {"wayland", false}, {"wayland-egl", false}};
    window->show();
    for (const auto& c : cases) {
        // RecordingMailClient catches the message. duringCompose runs while the compose window is
        // up and records whether the main window was minimised at that moment.
        RecordingMailClient client;
        bool minimisedDuringHandOver = false;
        client.duringCompose = [&] { minimisedDuringHandOver = window->isMinimized(); };
        // assumePlatform overrides the detected platform for this send only. The empty value
        // afterwards brings back normal detection for later cases and tests.
        DesktopWindows::assumePlatform(c.platform);
        window->xpbSendClick();
        DesktopWindows::assumePlatform({});
        ASSERT_EQ(client.messages.size(), 1) << c.platform;
        EXPECT_EQ(minimisedDuringHandOver, c.minimised) << c.platform;
        // Whether or not it was minimised, the window is back to normal after each hand-over.
        EXPECT_FALSE(window->isMinimized()) << c.platform;
    }
}

// With "Mail"/"UsePRLAddressBook" on, the picker comes up once the message
// is compressed: the clicked contact is the recipient; closed without a
// click, the compose window opens without one. Off, no picker shows.
TEST_F(SendTest, TheRecipientPickerGivesTheClickedContactsAddress) {
    // Only "1" turns the picker on. "0" and "true" both leave it off, so the mail goes out with no
    // recipient even when a click is scripted.
    const struct {
        const char* option;
        bool click; // contact 12, else the close box
        bool pickerShown;
        QStringList to;
    } cases[] = {{"1", true, true, {"c12@example.org"}},
                 {"1", false, true, {}},
                 {"0", true, false, {}},
                 {"true", true, false, {}}};
    useClient({ClientKind::Thunderbird, "thunderbird"});
    WriteContacts(folder, 12);
    // The picker is registered through Windows::FSendMail for the send command to use, and set
    // back to null at the end because it is a local object.
    TFSendMail picker(window.get(), *window->AFQuickMail1);
    Windows::FSendMail = &picker;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.click ? " click" : " close"));
        IniFile(folder.file("Config.ini")).writeString("Mail", "UsePRLAddressBook", c.option);
        bool pickerShown = false;
        // The timer's slot runs while xpbSendClick is still in progress. Polling every 20 ms, it
        // acts once the picker becomes visible, then stops itself so it acts only once.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, &picker, [&] {
            if (!picker.isVisible())
                return;
            driver.stop();
            pickerShown = true;
            EXPECT_TRUE(QFileInfo::exists(window->sendCommand().lastAttachment())) << "compressed before the picker";
            if (!c.click) {
                picker.reject();
                return;
            }
            QTest::mouseClick(picker.xpbtNext, Qt::LeftButton);
            PhotoTile* tile = picker.Thumbnail[1];
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        });
        driver.start(20);
        window->xpbSendClick();
        driver.stop();
        EXPECT_EQ(pickerShown, c.pickerShown);
        const ComposedMail mail = received(ClientKind::Thunderbird);
        ASSERT_EQ(mail.attachments.size(), 1);
        // The file handed to the client is the same file the send command reports as its last
        // attachment.
        EXPECT_EQ(QFileInfo(mail.attachments[0]).fileName(),
                  QFileInfo(window->sendCommand().lastAttachment()).fileName());
        EXPECT_EQ(mail.to, c.to);
        EXPECT_TRUE(window->AFQuickMail1->ToEmail.isEmpty()) << "cleared after the hand-over";
    }
    Windows::FSendMail = nullptr;
}

// MessageBodyLines(false) is the greeting and three empty lines. true appends the four notice
// lines, with the host from PARLORA_WEBSITE_HOST as the third of them.
TEST(MessageBody, NoticeLinesFollowThreeEmptyLines) {
    ActiveLanguage.clear();
    LanguageTexts.reset();
    EXPECT_EQ(MessageBodyLines(false), QStringList({"Hello, open the voice file.", "", "", ""}));
    EXPECT_EQ(MessageBodyLines(true),
              QStringList({"Hello, open the voice file.", "", "", "", "Voice message made with:", "Parlora",
                           PARLORA_WEBSITE_HOST, "It's 100% freeware!"}));
}

} // namespace
