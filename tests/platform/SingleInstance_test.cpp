// The folder's lock and socket names, and what the running program takes
// from its socket. The hand-over between two real programs is in
// tests/app/OneInstance_test.cpp.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime_;
    QTemporaryDir folders_;
    QString folder(const QString& name) const {
        const QString path = folders_.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

// One folder reached by two paths is one folder; two folders are two.
TEST_F(SingleInstanceTest, NamesFollowTheFolderNotThePathToIt) {
    const QString one = folder(QStringLiteral("one"));
    const QString link = folders_.filePath(QStringLiteral("link-to-one"));
    ASSERT_TRUE(QFile::link(one, link));
    const SingleInstance direct(one, runtime_.path());
    EXPECT_EQ(SingleInstance(link, runtime_.path()).lockPath(), direct.lockPath());
    EXPECT_EQ(SingleInstance(one + QStringLiteral("/"), runtime_.path()).serverPath(), direct.serverPath());
    EXPECT_NE(SingleInstance(folder(QStringLiteral("two")), runtime_.path()).lockPath(), direct.lockPath());
    EXPECT_TRUE(direct.lockPath().startsWith(runtime_.path() + u'/'));
    EXPECT_NE(direct.lockPath(), direct.serverPath());
}

// Only a well-formed request counts; anything else is dropped unanswered.
TEST_F(SingleInstanceTest, OwnerAnswersOnlyRequests) {
    SingleInstance owner(folder(QStringLiteral("app")), runtime_.path());
    ASSERT_EQ(owner.claim(QString()), SingleInstance::Claim::Owner) << owner.errorText().toStdString();
    QSignalSpy requests(&owner, &SingleInstance::activationRequested);

    const struct {
        QByteArray sent;
        bool answered;
        const char* token;
    } cases[] = {
        {"ACTIVATE token-1\n", true, "token-1"}, {"ACTIVATE \n", true, ""},
        {"ACTIVATEtoken\n", false, nullptr},     {"HELLO\n", false, nullptr},
        {QByteArray(5000, 'x'), false, nullptr},
    };
    for (const auto& c : cases) {
        requests.clear();
        QLocalSocket client;
        client.connectToServer(owner.serverPath());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(c.sent);
        QByteArray answer;
        for (int i = 0; i < 50 && client.state() == QLocalSocket::ConnectedState; ++i) {
            QTest::qWait(20);
            answer += client.readAll();
        }
        answer += client.readAll();
        EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState) << c.sent.left(20).constData();
        EXPECT_EQ(answer, c.answered ? QByteArray("OK\n") : QByteArray()) << c.sent.left(20).constData();
        ASSERT_EQ(requests.size(), c.answered ? 1 : 0) << c.sent.left(20).constData();
        if (c.answered) {
            EXPECT_EQ(requests.first().first().toString(), QString::fromUtf8(c.token));
        }
    }
}

// A second claim while the owner's lock is held by this same process: the
// lock is not taken twice, and with no one serving the socket (the owner's
// thread is the one waiting) the claim gives up after its wait.
TEST_F(SingleInstanceTest, ClaimGivesUpWhenTheOwnerDoesNotAnswer) {
    const QString app = folder(QStringLiteral("busy"));
    SingleInstance owner(app, runtime_.path());
    ASSERT_EQ(owner.claim(QString()), SingleInstance::Claim::Owner);
    SingleInstance later(app, runtime_.path());
    EXPECT_EQ(later.claim(QStringLiteral("t"), 300), SingleInstance::Claim::NoAnswer);
    EXPECT_FALSE(later.errorText().isEmpty());
}

} // namespace
