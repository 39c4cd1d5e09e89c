/*
 * Tests the help commands. Each Help menu command should open its local page through a recording
 * opener, and a right-clicked main-window button should choose a context page. The
 * recommend-to-a-friend command should compose a mail through a recording mail client and then
 * clear the mail component's fields. Failures that reach the user are checked through the texts
 * the scripted dialogs record. Members initialise in declaration order, so the registry exists
 * before the mail component that uses it, and the mail component exists before the commands object
 * built on it.
 */
#include "app/UHelp.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "platform/SettingsRegistry.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class HelpCommandsTest : public ::testing::Test {
protected:
    // Tests such as the Spanish one install language texts; resetting them here keeps a language
    // from carrying over into later tests.
    ~HelpCommandsTest() override { LanguageTexts.reset(); }

    // Expected URL of a help page: a local-file URL of that relative path inside the test folder.
    QUrl page(const QString& name) const { return QUrl::fromLocalFile(folder.file(name)); }

    TestFolder folder{false};
    QTemporaryDir registryDir;
    // The settings file lives inside registryDir, so it is removed along with that temporary
    // directory.
    SettingsRegistry registry{registryDir.path() + QStringLiteral("/registry.ini")};
    RecordingOpener opener;
    RecordingMailClient client;
    ScriptedDialogs dialogs;
    TAFQuickMail mail{nullptr, &registry};
    HelpCommands help{mail};
};

TEST_F(HelpCommandsTest, MenuCommandsOpenTheirPages) {
    struct Case {
        // A pointer to member lets one loop call each command in turn on the same object.
        void (HelpCommands::*command)();
        const char* page;
    } const cases[] = {
        {&HelpCommands::OpenHelp, "help/pp-feat.htm"},
        {&HelpCommands::OpenFaq, "help/pp-faq.htm"},
        {&HelpCommands::OpenLicense, "help/pp-lic.htm"},
        {&HelpCommands::OpenAbout, "help/pp-about.htm"},
    };
    for (const Case& c : cases) {
        // Cleared before each case so the expectation sees only the page this command opened,
        // exactly once.
        opener.opened.clear();
        (help.*(c.command))();
        EXPECT_EQ(opener.opened, QList<QUrl>{page(QLatin1String(c.page))}) << c.page;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()); // a missing page is not reported
}

// Where no program opens a page, the user is told, with the file to open
// (or the address), so that the help can still be read.
TEST_F(HelpCommandsTest, APageNoBrowserOpensIsNamedToTheUser) {
    // The opener now reports failure for every URL, so each command has to fall back to telling
    // the user where the page is.
    opener.opens = false;
    const QString told = QStringLiteral("No web browser could open the page. You can open it yourself:\n");
    struct Case {
        std::function<void()> command;
        QString where;
    } const cases[] = {
        {[this] { help.OpenHelp(); }, folder.file(QStringLiteral("help/pp-feat.htm"))},
        {[this] { help.OpenLicense(); }, folder.file(QStringLiteral("help/pp-lic.htm"))},
        {[this] {
             // The right-click first sets the microphone context; without it OpenContextHelp would
             // have no page and would show nothing.
             help.ButtonRightClicked(QStringLiteral("xpbtMic"));
             help.OpenContextHelp();
         },
         folder.file(QStringLiteral("help/pp-mic.htm"))},
        {[this] { help.OpenHomePage(); }, QStringLiteral("http://" PARLORA_WEBSITE_HOST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        dialogs.shown.clear();
        c.command();
        // Exactly one message per command: the fixed sentence followed by the local file path or,
        // for the home page, the web address.
        EXPECT_EQ(dialogs.shown, QStringList{told + c.where});
    }
}

TEST_F(HelpCommandsTest, HomePageIsTheWebSiteHost) {
    help.OpenHomePage();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("http://" PARLORA_WEBSITE_HOST))});
}

TEST_F(HelpCommandsTest, RightClickedButtonChoosesTheContextPage) {
    struct Case {
        const char* button;
        int context;
        const char* page;
    } const cases[] = {
        {"xpbRec", 1, "help/pp-play.htm"},    {"xpbStop", 2, "help/pp-play.htm"}, {"xpbPlay", 3, "help/pp-play.htm"},
        {"xpbDelete", 4, "help/pp-save.htm"}, {"xpbSend", 5, "help/pp-save.htm"}, {"xpbSave", 6, "help/pp-save.htm"},
        {"xpbtWave", 7, "help/pp-spk.htm"},   {"xpbtMic", 8, "help/pp-mic.htm"},
    };
    for (const Case& c : cases) {
        opener.opened.clear();
        help.ButtonRightClicked(QLatin1String(c.button));
        // Contexts run from 1 to 8 in button order; Rec, Stop and Play share one page, Delete,
        // Send and Save another.
        EXPECT_EQ(help.HelpContext(), c.context) << c.button;
        help.OpenContextHelp();
        EXPECT_EQ(opener.opened, QList<QUrl>{page(QLatin1String(c.page))}) << c.button;
    }
}

TEST_F(HelpCommandsTest, NoContextOpensNothing) {
    EXPECT_EQ(help.HelpContext(), 0);
    help.OpenContextHelp();
    // The lowercase "xpbsend" does not match "xpbSend", so the context stays 0 and nothing is
    // opened.
    help.ButtonRightClicked(QStringLiteral("xpbsend")); // names compare exactly
    help.OpenContextHelp();
    EXPECT_EQ(help.HelpContext(), 0);
    EXPECT_TRUE(opener.opened.isEmpty());
    // 9 is just past the eight button contexts and maps to an empty page name.
    EXPECT_TRUE(HelpCommands::ContextPage(9).isEmpty());
}

TEST_F(HelpCommandsTest, RecommendationMailOpensTheComposeWindowAndClearsAfterwards) {
    help.TellToAFriend();
    ASSERT_EQ(client.messages.size(), 1);
    const MailMessage& m = client.messages[0];
    EXPECT_EQ(m.subject, QStringLiteral("Parlora"));
    const QStringList lines = m.body.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11); // ten lines, each ended by CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Hi,"));
    EXPECT_EQ(lines[6], QStringLiteral("less than 700 KB for the installer file."));
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QStringLiteral("For download go to:   http://" PARLORA_WEBSITE_HOST "/download.html"));
    EXPECT_EQ(lines[9], QStringLiteral("Best wishes!"));
    EXPECT_TRUE(m.to.isEmpty() && m.cc.isEmpty() && m.bcc.isEmpty() && m.attachments.isEmpty());
    // After sending, the compose window is left enabled and Subject and TextToSend are emptied, so
    // a later mail does not reuse the recommendation text.
    EXPECT_TRUE(mail.ShowDialog);
    EXPECT_TRUE(mail.Subject.isEmpty() && mail.TextToSend.isEmpty());
}

TEST_F(HelpCommandsTest, RecommendationLinesComeFromTheLanguageButTheAddressDoesNot) {
    // Only two keys of the misc section are set; the test reads just those two lines.
    LanguageFile spanish;
    spanish.sections[QStringLiteral("misc")][QStringLiteral("tell9")] = QStringLiteral("Descarga en:");
    spanish.sections[QStringLiteral("misc")][QStringLiteral("tell1")] = QStringLiteral("Hola,");
    LanguageTexts = spanish;
    const QStringList lines = HelpCommands::RecommendationLines();
    EXPECT_EQ(lines[0], QStringLiteral("Hola,"));
    // The translated label is followed by the same host macro, so a language file changes the
    // wording but never the download address.
    EXPECT_EQ(lines[8], QStringLiteral("Descarga en:  http://" PARLORA_WEBSITE_HOST "/download.html"));
}

TEST_F(HelpCommandsTest, FailedRecommendationMailIsReportedAndCleared) {
    // The mail client answers NoClient; the error text carries -1 followed by the reason
    // TAFQuickMail gives for that code.
    client.result.code = MailCode::NoClient;
    help.TellToAFriend();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error sending mail (-1).\n") +
                                         TAFQuickMail::FailureReason(MailCode::NoClient)});
    EXPECT_TRUE(mail.Subject.isEmpty() && mail.TextToSend.isEmpty());
}

} // namespace
