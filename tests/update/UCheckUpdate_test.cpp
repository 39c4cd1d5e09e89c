#include "i18n/IniLang.h"
#include "platform/HTTPGet.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "support/TestHttpServer.h"
#include "update/UCheckUpdate.h"
#include "update/UpdateCheck.h"
#include "update/VersionAnswer.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

const QString kNoUpdate = QStringLiteral("No Updates\nYou have the last version");
const QString kNewVersion = QStringLiteral("There is a new version avaible\n¿Go to download page?");

// What a server may send with status 200, and whether it is a version file;
// nullptr: it is not, and is never offered as a new version.
TEST(UpdateCheckTest, VersionLineIsTheFirstLineOfATextAnswer) {
    const QByteArray longest(UpdateCheck::kMaxVersionLine, '9');
    const struct Case {
        QByteArray answer;
        const char* line;
    } cases[] = {
        {"2.5\r\nsecond\r\n", "2.5"},
        {"2.5\nsecond", "2.5"},
        {"2.5\rsecond", "2.5"},
        {"2.4 \r\n", "2.4 "},
        {"2.5", "2.5"},
        {"10203\r\n<p>notes may follow</p>\r\n", "10203"},
        {"\xEF\xBB\xBF"
         "2.5\r\n",
         "2.5"}, // saved by an editor that marks UTF-8
        {"versi\xC3\xB3n 2\n", "versi\xC3\xB3n 2"},
        {longest, longest.constData()},
        // not a version file
        {"", nullptr},
        {"\r\n2.5", nullptr},
        {"   \r\n", nullptr},
        {"\xC2\xA0\r\n", nullptr},                 // a no-break space is blank too
        {"\xEF\xBB\xBF\xEF\xBB\xBF\r\n", nullptr}, // a second mark is no version
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "2.5\r\n",
         nullptr},
        {longest + '9', nullptr},
        {"<!DOCTYPE html>\n<html><body>Please log in</body></html>", nullptr},
        {"<html><head><title>Hotel Wi-Fi</title></head></html>", nullptr},
        {"2.5 <br>", nullptr},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR", nullptr},
        {QByteArray("2.5\r\n\0\0\x01\x02", 9), nullptr}, // binary after a good first line
        {"2.5\x7F", nullptr},
        {"\xC3\x28", nullptr},          // broken UTF-8
        {"\xED\xA0\x80", nullptr},      // a UTF-16 surrogate written as UTF-8
        {"2.\xC3", nullptr},            // cut inside a character
        {"2.5 \xE9t\xE9\r\n", nullptr}, // Windows-1252
    };
    for (const Case& c : cases) {
        const std::optional<QString> line = UpdateCheck::ParseVersionAnswer(c.answer);
        if (c.line) {
            EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.answer.toHex().constData();
        } else {
            EXPECT_EQ(line, std::nullopt) << c.answer.toHex().constData();
        }
    }
}

TEST(UpdateCheckTest, VersionFileIsReadOnceAndGoes) {
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("version.upd"), "2.5\r\nsecond\r\n"));
    EXPECT_EQ(UpdateCheck::TakeVersionLine(UpdateCheck::VersionFile()), QStringLiteral("2.5"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
    ASSERT_TRUE(folder.write(QStringLiteral("version.upd"), "<html>"));
    EXPECT_EQ(UpdateCheck::TakeVersionLine(UpdateCheck::VersionFile()), std::nullopt);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
    EXPECT_EQ(UpdateCheck::TakeVersionLine(UpdateCheck::VersionFile()), std::nullopt); // no file at all
}

TEST(UpdateCheckTest, AnyDifferenceIsANewVersion) {
    const struct Case {
        const char* installed;
        const char* published;
        bool newVersion;
    } cases[] = {
        {"0", "0", false},     {"2.4", "2.4", false}, {"2.4", "2.5", true}, {"2.6", "2.5", true},
        {"2.4", "2.4 ", true}, {"2.4", "", true},     {"V2", "v2", true},
    };
    for (const Case& c : cases) {
        const UpdateCheck::Outcome outcome =
            UpdateCheck::Compare(QString::fromLatin1(c.installed), QString::fromLatin1(c.published));
        EXPECT_EQ(outcome.newVersion, c.newVersion) << c.installed << " / " << c.published;
        EXPECT_EQ(outcome.status, c.newVersion ? kNewVersion : kNoUpdate);
    }
}

TEST(UpdateCheckTest, AddressesComeFromTheWebSiteHost) {
    EXPECT_EQ(UpdateCheck::VersionFileAddress(QStringLiteral("127.0.0.1:8080")),
              QStringLiteral("127.0.0.1:8080/version.upd"));
    EXPECT_EQ(UpdateCheck::DownloadPage(QStringLiteral("www.example.org")),
              QStringLiteral("http://www.example.org/download.html"));
}

class CheckUpdateDialogTest : public ::testing::Test {
protected:
    CheckUpdateDialogTest() {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        LanguageTexts.reset();
    }
    ~CheckUpdateDialogTest() override { LanguageTexts.reset(); }

    void installVersion(const char* versionCode) {
        QByteArray ini = "[PRL]\r\nVersion=2.4\r\n";
        if (versionCode)
            ini += QByteArray("VersionCode=") + versionCode + "\r\n";
        ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), ini));
    }

    // Opens the dialog against host and waits until the check has ended.
    void check(const QString& host) {
        dialog.WebGet->URL = UpdateCheck::VersionFileAddress(host);
        dialog.show();
        dialog.FormActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog.WebGet->Busy(); }, 20000));
        QTest::qWait(20);
    }

    bool showsOkOnly() const {
        return dialog.xpbtOk->isVisibleTo(&dialog) && !dialog.xpbtYes->isVisibleTo(&dialog) &&
               !dialog.xpbtNo->isVisibleTo(&dialog);
    }
    bool showsYesNo() const {
        return !dialog.xpbtOk->isVisibleTo(&dialog) && dialog.xpbtYes->isVisibleTo(&dialog) &&
               dialog.xpbtNo->isVisibleTo(&dialog);
    }
    bool initialState() const {
        return !dialog.xpbtOk->isVisibleTo(&dialog) && !dialog.xpbtYes->isVisibleTo(&dialog) &&
               !dialog.xpbtNo->isVisibleTo(&dialog) && dialog.ProgresBar->value() == 10;
    }

    TestFolder folder{false};
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    TFCheckUpdate dialog{nullptr};
};

TEST_F(CheckUpdateDialogTest, StartsHiddenButtonsAndProgressTen) {
    EXPECT_EQ(dialog.objectName(), "FCheckUpdate");
    EXPECT_EQ(dialog.windowTitle(), "Check for updates");
    EXPECT_EQ(dialog.size(), QSize(331, 236));
    EXPECT_EQ(dialog.stTitle->text(), "Checking for updates");
    EXPECT_TRUE(dialog.lbStatus->text().isEmpty());
    EXPECT_TRUE(initialState());
    EXPECT_EQ(dialog.WebGet->URL, QStringLiteral(PARLORA_WEBSITE_HOST "/version.upd"));
    EXPECT_EQ(dialog.WebGet->Agent, "UtilMind HTTPGet");
    EXPECT_EQ(dialog.WebGet->AcceptTypes, "*/*");
    EXPECT_FALSE(dialog.WebGet->UseCache);
    for (const char* name :
         {"JvXPContainer1", "stTitle", "lbStatus", "ProgresBar", "xpbtYes", "xpbtNo", "xpbtOk", "WebGet"})
        EXPECT_NE(dialog.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(CheckUpdateDialogTest, PublishedVersionAgainstInstalledVersion) {
    const struct Case {
        const char* installed; // nullptr: no "VersionCode" at all
        QByteArray published;
        bool newVersion;
    } cases[] = {
        {nullptr, "0\r\n", false},          {"0", "0", false},         {"2.4", "2.5\r\n", true},
        {"2.6", "2.5\r\n", true},           {"2.4", "2.4 \r\n", true}, {"2.4", "2.4\r\n", false},
        {"2.4", "2.4\r\nnext line", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published.constData());
        installVersion(c.installed);
        TestHttpServer server({TestHttpServer::answer(200, c.published)});
        check(server.host());
        EXPECT_EQ(dialog.lbStatus->text(), c.newVersion ? kNewVersion : kNoUpdate);
        EXPECT_TRUE(c.newVersion ? showsYesNo() : showsOkOnly());
        EXPECT_EQ(dialog.ProgresBar->value(), 100);
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        dialog.xpbtOk->isVisibleTo(&dialog) ? dialog.xpbtOk->click() : dialog.xpbtNo->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(initialState());
    }
    EXPECT_TRUE(opener.opened.isEmpty());
}

// When the result shows, its answering button has the focus and is the
// default, so that Enter answers at once; a screen reader, which speaks the
// focused control with its description, hears the result there. The next
// check starts without it.
TEST_F(CheckUpdateDialogTest, ResultFocusesItsButtonAndIsAnnounced) {
    const struct Case {
        QByteArray published;
        QPushButton* TFCheckUpdate::*answer;
        const char* opened; // nullptr: nothing
    } cases[] = {
        {"2.4\r\n", &TFCheckUpdate::xpbtOk, nullptr},
        {"2.5\r\n", &TFCheckUpdate::xpbtYes, "http://" PARLORA_WEBSITE_HOST "/download.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published.constData());
        installVersion("2.4");
        opener.opened.clear();
        QPushButton* answer = dialog.*c.answer;
        const QString ownDescription = answer->accessibleDescription();
        TestHttpServer server({TestHttpServer::answer(200, c.published)});
        check(server.host());
        EXPECT_EQ(dialog.focusWidget(), answer);
        EXPECT_TRUE(answer->isDefault());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(answer);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Description), dialog.lbStatus->text() + u'\n' + ownDescription);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(opener.opened.size(), c.opened ? 1 : 0);
        EXPECT_EQ(answer->accessibleDescription(), ownDescription);
        EXPECT_FALSE(answer->isDefault());
    }
}

TEST_F(CheckUpdateDialogTest, YesOpensTheDownloadPageAndCloses) {
    installVersion("2.4");
    TestHttpServer server({TestHttpServer::answer(200, "2.5\r\n")});
    check(server.host());
    ASSERT_TRUE(showsYesNo());
    dialog.xpbtYes->click();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("http://" PARLORA_WEBSITE_HOST "/download.html"))});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(initialState());
}

// A site that moved answers with a redirect: followed up to three times,
// the answer at its end is the version file.
TEST_F(CheckUpdateDialogTest, RedirectsAreFollowedToTheVersionFile) {
    const struct Case {
        int redirects;
        int status;
    } cases[] = {{1, 301}, {1, 302}, {3, 302}};
    installVersion("2.4");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.redirects << " x " << c.status);
        TestRedirectChain chain(c.redirects, c.status, {TestHttpServer::answer(200, "2.5\r\n")});
        check(chain.host());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(dialog.lbStatus->text(), kNewVersion) << dialog.lbStatus->text().toStdString();
        EXPECT_TRUE(showsYesNo());
        dialog.xpbtNo->click();
    }
}

// Every failed check ends in one message box saying what went wrong, and
// the dialog closes. A leftover version file never stands in for an
// answer: a failed transfer removes it.
TEST_F(CheckUpdateDialogTest, FailedChecksTellWhatWentWrongAndCloseTheDialog) {
    const QString notConnected = QStringLiteral("You are not connected to internet");
    const QString unreadable = QStringLiteral("The update server's answer could not be read.");
    const QString tooLarge = QStringLiteral("The update server's answer is too large to be a version file.");
    const QString tooLate = QStringLiteral("The update server did not answer in time.");
    const auto serverError = [](int status) {
        return QStringLiteral("The update server answered with error %1.").arg(status);
    };
    const struct Case {
        const char* name;
        TestHttpServer::Reply reply; // empty and not silent: nothing listening
        int redirects;               // servers before it that redirect with 302
        QString shown;
    } cases[] = {
        {"nothing listening", {}, 0, notConnected},
        {"not found", {TestHttpServer::answer(404, "0\r\n")}, 0, serverError(404)},
        {"server error", {TestHttpServer::answer(500, "<html>Internal Server Error</html>")}, 0, serverError(500)},
        {"four redirects", {TestHttpServer::answer(200, "0\r\n")}, 4, serverError(302)},
        {"cut short", {TestHttpServer::answer(200, "0\r\n", true, 50)}, 0, notConnected},
        {"no length", {TestHttpServer::answer(200, "0\r\n", false)}, 0, unreadable},
        {"ten megabytes", {TestHttpServer::answer(200, QByteArray(10 * 1024 * 1024, '0'))}, 0, tooLarge},
        {"captive portal page",
         {TestHttpServer::answer(200, "<!DOCTYPE html>\r\n<html><body>Log in</body></html>")},
         0,
         unreadable},
        {"binary", {TestHttpServer::answer(200, QByteArray("\x1F\x8B\x08\0\0\0\0\0\r\n", 10))}, 0, unreadable},
        {"empty", {TestHttpServer::answer(200, "")}, 0, unreadable},
        {"never answers", {{}, {}, true}, 0, tooLate},
    };
    installVersion("0");
    dialog.WebGet->TimeLimit = 500ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        ASSERT_TRUE(folder.write(QStringLiteral("version.upd"), "0\r\n"));
        if (c.reply.bytes.isEmpty() && !c.reply.silent) {
            ASSERT_NO_FATAL_FAILURE(check(QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::closedPort())));
        } else {
            TestRedirectChain chain(c.redirects, 302, c.reply);
            ASSERT_NO_FATAL_FAILURE(check(chain.host()));
        }
        EXPECT_EQ(dialogs.shown, QStringList{c.shown}) << "shown: " << dialogs.shown.join(u'|').toStdString();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(initialState());
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
    }
}

// The server's error reaches the user in the active language, with its
// status code where the language puts it.
TEST_F(CheckUpdateDialogTest, ServerErrorIsToldInTheActiveLanguage) {
    installVersion("0");
    ActiveLanguage = QStringLiteral("German.ini");
    ASSERT_TRUE(
        folder.write(QStringLiteral("Languages/German.ini"), "[Misc]\r\nUpdateStatus=Fehler %1 vom Server\r\n"));
    TestHttpServer server({TestHttpServer::answer(404, "")});
    check(server.host());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Fehler 404 vom Server")});
    ActiveLanguage.clear();
}

TEST_F(CheckUpdateDialogTest, StatusFollowsTheTransfer) {
    installVersion("0");
    TestHttpServer server({TestHttpServer::answer(200, "0\r\n"), 30ms});
    dialog.WebGet->URL = UpdateCheck::VersionFileAddress(server.host());
    // What the window shows after each progress report: a busy machine may
    // handle the last report and the end in one go, faster than a look at
    // the window could catch the state in between.
    QStringList shownWhileGetting;
    QObject::connect(dialog.WebGet, &THTTPGet::OnProgress, &dialog, [this, &shownWhileGetting] {
        shownWhileGetting << dialog.lbStatus->text() + u' ' + QString::number(dialog.ProgresBar->maximum());
    });
    dialog.show();
    dialog.FormActivate();
    EXPECT_EQ(dialog.lbStatus->text(), "Conecting with server");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog.WebGet->Busy(); }, 20000));
    ASSERT_FALSE(shownWhileGetting.isEmpty());
    EXPECT_EQ(shownWhileGetting.last(), "Getting data 3");
    EXPECT_EQ(dialog.lbStatus->text(), kNoUpdate);
}

TEST_F(CheckUpdateDialogTest, ActivatingAgainDoesNotStartASecondCheck) {
    installVersion("0");
    TestHttpServer server({TestHttpServer::answer(200, "0\r\n")});
    check(server.host());
    dialog.FormActivate();
    QTest::qWait(200);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(showsOkOnly());
}

TEST_F(CheckUpdateDialogTest, MessagesComeFromTheActiveLanguage) {
    installVersion("2.4");
    ActiveLanguage = QStringLiteral("Spanish.ini");
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/Spanish.ini"),
                             "[FCheckUpdate]\r\nFCheckUpdate.stTitle.Caption=Buscando\r\n"
                             "[Misc]\r\nYesUpdate=Hay una versión nueva\r\nWantDown=¿Ir a la página?\r\n"));
    TestHttpServer server({TestHttpServer::answer(200, "2.5\r\n")});
    check(server.host());
    EXPECT_EQ(dialog.stTitle->text(), "Buscando");
    EXPECT_EQ(dialog.lbStatus->text(), QStringLiteral("Hay una versión nueva\n¿Ir a la página?"));
    ActiveLanguage.clear();
}

// The user closes the dialog while a slow server is still answering: the
// window kept handling events, and no late result or error box follows.
TEST_F(CheckUpdateDialogTest, ClosingDuringASlowTransferEndsItQuietly) {
    installVersion("0");
    TestHttpServer server({TestHttpServer::answer(200, "0\r\n"), 1s});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    dialog.WebGet->URL = UpdateCheck::VersionFileAddress(server.host());
    dialog.show();
    dialog.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesSent() >= 2; }, 10000));
    EXPECT_GE(ticks, 50);
    dialog.close();
    EXPECT_FALSE(dialog.WebGet->Busy());
    EXPECT_TRUE(initialState());
    QTest::qWait(1500);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(initialState());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(folder.file(QStringLiteral("version.upd"))); }, 10000));
}

} // namespace
