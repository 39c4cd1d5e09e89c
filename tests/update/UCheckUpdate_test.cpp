#include "update/UCheckUpdate.h"
#include "update/UpdateCheck.h"
#include "i18n/IniLang.h"
#include "platform/HTTPGet.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "support/TestHttpServer.h"
#include "tests/mail/MailTestSupport.h"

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

TEST(UpdateCheckTest, FirstLineEndsAtTheFirstLineBreakAndTheFileGoes) {
    TestFolder folder(false);
    const struct Case {
        QByteArray content;
        const char* line;
    } cases[] = {
        {"2.5\r\nsecond\r\n", "2.5"}, {"2.5\nsecond", "2.5"}, {"2.5\rsecond", "2.5"}, {"2.4 \r\n", "2.4 "},
        {"", ""},                     {"\r\n2.5", ""},        {"2.5", "2.5"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(folder.write(QStringLiteral("version.upd"), c.content));
        EXPECT_EQ(UpdateCheck::TakeFirstLine(UpdateCheck::VersionFile()), QString::fromLatin1(c.line)) << c.content.constData();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
    }
    EXPECT_EQ(UpdateCheck::TakeFirstLine(UpdateCheck::VersionFile()), QString()); // no file at all
}

TEST(UpdateCheckTest, AnyDifferenceIsANewVersion) {
    const struct Case {
        const char* installed;
        const char* published;
        bool newVersion;
    } cases[] = {
        {"0", "0", false}, {"2.4", "2.4", false}, {"2.4", "2.5", true}, {"2.6", "2.5", true},
        {"2.4", "2.4 ", true}, {"2.4", "", true}, {"V2", "v2", true},
    };
    for (const Case& c : cases) {
        const UpdateCheck::Outcome outcome = UpdateCheck::Compare(QString::fromLatin1(c.installed), QString::fromLatin1(c.published));
        EXPECT_EQ(outcome.newVersion, c.newVersion) << c.installed << " / " << c.published;
        EXPECT_EQ(outcome.status, c.newVersion ? kNewVersion : kNoUpdate);
    }
}

TEST(UpdateCheckTest, AddressesComeFromTheWebSiteHost) {
    EXPECT_EQ(UpdateCheck::VersionFileAddress(QStringLiteral("127.0.0.1:8080")), QStringLiteral("127.0.0.1:8080/version.upd"));
    EXPECT_EQ(UpdateCheck::DownloadPage(QStringLiteral("www.example.org")), QStringLiteral("http://www.example.org/download.html"));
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

    bool showsOkOnly() const { return dialog.xpbtOk->isVisibleTo(&dialog) && !dialog.xpbtYes->isVisibleTo(&dialog) && !dialog.xpbtNo->isVisibleTo(&dialog); }
    bool showsYesNo() const { return !dialog.xpbtOk->isVisibleTo(&dialog) && dialog.xpbtYes->isVisibleTo(&dialog) && dialog.xpbtNo->isVisibleTo(&dialog); }
    bool initialState() const {
        return !dialog.xpbtOk->isVisibleTo(&dialog) && !dialog.xpbtYes->isVisibleTo(&dialog) && !dialog.xpbtNo->isVisibleTo(&dialog) &&
               dialog.ProgresBar->value() == 10;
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
    for (const char* name : {"JvXPContainer1", "stTitle", "lbStatus", "ProgresBar", "xpbtYes", "xpbtNo", "xpbtOk", "WebGet"})
        EXPECT_NE(dialog.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(CheckUpdateDialogTest, PublishedVersionAgainstInstalledVersion) {
    const struct Case {
        const char* installed; // nullptr: no "VersionCode" at all
        QByteArray published;
        bool newVersion;
    } cases[] = {
        {nullptr, "0\r\n", false}, {"0", "0", false},       {"2.4", "2.5\r\n", true}, {"2.6", "2.5\r\n", true},
        {"2.4", "2.4 \r\n", true}, {"2.4", "2.4\r\n", false}, {"2.4", "2.4\r\nnext line", false},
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

// A leftover version file never stands in for an answer: a failed transfer
// removes it and reports the failure.
TEST_F(CheckUpdateDialogTest, FailedTransfersShowTheErrorAndCloseTheDialog) {
    const struct Case {
        const char* name;
        QByteArray reply; // empty: nothing listening
    } cases[] = {
        {"nothing listening", {}},
        {"not found", TestHttpServer::answer(404, "0\r\n")},
        {"no length", TestHttpServer::answer(200, "0\r\n", false)},
        {"cut short", TestHttpServer::answer(200, "0\r\n", true, 50)},
        {"ten megabytes", TestHttpServer::answer(200, QByteArray(10 * 1024 * 1024, '0'))},
    };
    installVersion("0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        ASSERT_TRUE(folder.write(QStringLiteral("version.upd"), "0\r\n"));
        if (c.reply.isEmpty()) {
            check(QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        } else {
            TestHttpServer server({c.reply});
            check(server.host());
        }
        EXPECT_EQ(dialogs.shown, QStringList{"You are not connected to internet"});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(initialState());
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("version.upd"))));
    }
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
