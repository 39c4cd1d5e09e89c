// The real program, started more than once on one program folder: the
// first start keeps the folder, later starts hand their activation request
// to it and end; a program killed outright does not block the next start.
#include "platform/DesktopWindows.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"

#include "support/PrivateXServer.h"
#include "support/TestFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int kStartMs = 60000; // a sanitised build on a busy machine starts slowly

// A program folder of its own (the shipped files and the program itself)
// and a runtime folder of its own, so that no other test's program counts.
class OneInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(folder_.write(QStringLiteral("Config.ini"), kQuietSettings));
        // The program takes the folder it lies in: a link to the built one
        // (a copy where links cannot be made) lies in the test's folder.
        ASSERT_TRUE(linkProgram(program_));
    }

    // Chosen language and microphone set-up, so that the program opens no
    // message over its window.
    static constexpr const char* kQuietSettings =
        "[PRL]\nUserLanguage=English.ini\n[Controls]\nMic=1\n[Compressor]\nCodec=GSM 6.10\n";

    static bool linkProgram(const QString& target) {
        std::error_code linkError;
        std::filesystem::create_hard_link(QFile::encodeName(runtimeDir() + QStringLiteral("/parlora")).toStdString(),
                                          QFile::encodeName(target).toStdString(), linkError);
        return !linkError || QFile::copy(runtimeDir() + QStringLiteral("/parlora"), target);
    }

    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    SingleInstance names() const { return SingleInstance(programFolder_, runtime_.path()); }

    // Starts the program; tokenVariable names the desktop's variable that
    // carries the token (none when empty). Offscreen, or on the X server of
    // the display given.
    QProcess* start(const char* tokenVariable = nullptr, const QString& token = {}, const QString& x11Display = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           x11Display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!x11Display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), x11Display);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        if (!dataHome_.isEmpty())
            environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("parlora.instance.info=true"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        if (tokenVariable)
            environment.insert(QString::fromLatin1(tokenVariable), token);
        process->setProcessEnvironment(environment);
        process->setProgram(program_);
        process->start();
        process->waitForStarted(kStartMs);
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }

    // Whether a program answers on the folder's socket: the first start has
    // taken the folder once it does.
    bool listening() const {
        QLocalSocket socket;
        socket.connectToServer(names().serverPath());
        const bool connected = socket.waitForConnected(500);
        socket.abort();
        return connected;
    }

    bool waitUntilListening(QProcess* owner) const {
        const QDeadlineTimer deadline(kStartMs);
        while (!deadline.hasExpired() && owner->state() == QProcess::Running) {
            if (listening())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Waits until the process's error output holds the text; returns all
    // of it that was read.
    static QString waitForOutput(QProcess* process, QString& seen, const QString& text) {
        const QDeadlineTimer deadline(kStartMs);
        while (!seen.contains(text) && !deadline.hasExpired() && process->state() == QProcess::Running) {
            process->waitForReadyRead(200);
            seen += QString::fromUtf8(process->readAllStandardError());
        }
        seen += QString::fromUtf8(process->readAllStandardError());
        return seen;
    }

    TestFolder folder_;
    QTemporaryDir runtime_{QDir::tempPath() + QStringLiteral("/parlora-runtime-XXXXXX")};
    QString program_ = folder_.file(QStringLiteral("parlora"));
    QString programFolder_ = folder_.path(); // the folder the program runs on
    QString dataHome_;                       // XDG_DATA_HOME of the program, when set
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The program as a package installs it (<prefix>/bin, <prefix>/share/parlora),
// running on its per-user folder.
class InstalledOneInstanceTest : public OneInstanceTest {
protected:
    void SetUp() override {
        OneInstanceTest::SetUp();
        ASSERT_TRUE(prefix_.isValid() && dataHomeDir_.isValid());
        ASSERT_TRUE(QDir().mkpath(prefix_.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(ProgramFolder::seed(runtimeDir(), shipped()));
        program_ = prefix_.filePath(QStringLiteral("bin/parlora"));
        ASSERT_TRUE(linkProgram(program_));
        dataHome_ = dataHomeDir_.path();
        programFolder_ = dataHomeDir_.filePath(QStringLiteral("parlora/"));
        // Settings of a user who ran it before: the seeding never replaces them.
        ASSERT_TRUE(QDir().mkpath(programFolder_));
        QFile settings(programFolder_ + QStringLiteral("Config.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(kQuietSettings);
    }

    QString shipped() const { return prefix_.filePath(QStringLiteral("share/parlora")); }

    QTemporaryDir prefix_, dataHomeDir_;
};

struct LaterStart {
    const char* variable;
    const char* token;
};

// Each later start hands over the token of its desktop: Wayland's
// activation token, X11's startup notification id, or none at all.
TEST_F(OneInstanceTest, LaterStartsHandTheirRequestToTheRunningProgramAndEnd) {
    QProcess* first = start();
    ASSERT_TRUE(waitUntilListening(first)) << first->readAllStandardError().constData();

    const LaterStart laterStarts[] = {
        {"XDG_ACTIVATION_TOKEN", "wayland-token-1"},
        {"DESKTOP_STARTUP_ID", "launcher-42_TIME123456"},
        {nullptr, ""},
    };
    QString firstOutput;
    for (const LaterStart& later : laterStarts) {
        QProcess* second = start(later.variable, QString::fromUtf8(later.token));
        ASSERT_TRUE(second->waitForFinished(kStartMs)) << later.token;
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << later.token;
        EXPECT_EQ(second->exitCode(), 0) << later.token << second->readAllStandardError().constData();

        const QString expected = QStringLiteral("activation request (token \"%1\"): window FMain, shown, active")
                                     .arg(QString::fromUtf8(later.token));
        EXPECT_TRUE(waitForOutput(first, firstOutput, expected).contains(expected)) << firstOutput.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running) << later.token;
    }
}

// A program killed outright leaves its lock and its socket behind; the
// next start takes the folder all the same and answers later starts.
TEST_F(OneInstanceTest, StartAfterTheRunningProgramWasKilled) {
    QProcess* killed = start();
    ASSERT_TRUE(waitUntilListening(killed));
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(names().lockPath()));
    ASSERT_TRUE(QFileInfo::exists(names().serverPath()));

    QProcess* next = start();
    ASSERT_TRUE(waitUntilListening(next)) << next->readAllStandardError().constData();
    QProcess* later = start("XDG_ACTIVATION_TOKEN", QStringLiteral("after-kill"));
    ASSERT_TRUE(later->waitForFinished(kStartMs));
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().constData();
    QString output;
    const QString expected = QStringLiteral("activation request (token \"after-kill\"): window FMain, shown, active");
    EXPECT_TRUE(waitForOutput(next, output, expected).contains(expected)) << output.toStdString();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The package is upgraded while the program runs, and the user starts it
// again from the menu: the later start hands over before it touches the
// per-user folder, whose files the running program uses.
TEST_F(InstalledOneInstanceTest, LaterStartLeavesTheRunningProgramsFolderAlone) {
    QProcess* first = start();
    ASSERT_TRUE(waitUntilListening(first)) << first->readAllStandardError().constData();
    // The first program listens as soon as it holds the folder, and only
    // then seeds it: the folder is read once it has answered a request,
    // which it does from its event loop, after the seeding (a sanitised
    // build on a busy machine may take longer than a later start waits).
    EXPECT_EQ(names().claim(QStringLiteral("settled"), kStartMs), SingleInstance::Claim::HandedOver);
    const QString english = programFolder_ + QStringLiteral("Languages/English.ini");
    const QString record = programFolder_ + QStringLiteral(".seeded");
    const QByteArray englishBefore = contents(english), recordBefore = contents(record);
    ASSERT_NE(englishBefore, "<missing>") << "the first start did not seed its folder";

    QFile upgraded(shipped() + QStringLiteral("/Languages/English.ini"));
    ASSERT_TRUE(upgraded.open(QIODevice::Append));
    upgraded.write("\n[Upgraded]\nUpgraded.Caption=New\n");
    upgraded.close();
    QFile newPage(shipped() + QStringLiteral("/help/upgraded.htm"));
    ASSERT_TRUE(newPage.open(QIODevice::WriteOnly));
    newPage.write("<p>new</p>");
    newPage.close();

    QProcess* second = start("XDG_ACTIVATION_TOKEN", QStringLiteral("after-upgrade"));
    ASSERT_TRUE(second->waitForFinished(kStartMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(contents(english), englishBefore);
    EXPECT_EQ(contents(record), recordBefore);
    EXPECT_FALSE(QFileInfo::exists(programFolder_ + QStringLiteral("help/upgraded.htm")));
}

// What an X11 tool prints.
QString run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(kStartMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The _NET_STARTUP_ID values of the top-level windows of a display.
QStringList startupIds(const QString& display) {
    static const QRegularExpression windowId(QStringLiteral(R"(^\s*(0x[0-9a-f]+))"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression value(QStringLiteral(R"re(_NET_STARTUP_ID\(UTF8_STRING\) = "(.*)")re"));
    QStringList ids;
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                          QStringLiteral("-children")});
    for (auto windows = windowId.globalMatch(tree); windows.hasNext();) {
        const QString property =
            run(QStringLiteral("xprop"), {QStringLiteral("-display"), display, QStringLiteral("-id"),
                                          windows.next().captured(1), QStringLiteral("_NET_STARTUP_ID")});
        if (const auto found = value.match(property); found.hasMatch())
            ids.append(found.captured(1));
    }
    return ids;
}

// On X11 the later start's startup notification id ends up on the raised
// window as _NET_STARTUP_ID, where the window manager's focus rules read it.
TEST_F(OneInstanceTest, OnX11TheRaisedWindowCarriesTheLaterStartsId) {
    const PrivateXServer x11;
    ASSERT_FALSE(x11.display().isEmpty()) << "Xvfb did not start";
    QProcess* first = start(nullptr, {}, x11.display());
    ASSERT_TRUE(waitUntilListening(first)) << first->readAllStandardError().constData();
    EXPECT_TRUE(startupIds(x11.display()).isEmpty());

    QProcess* second = start("DESKTOP_STARTUP_ID", QStringLiteral("test_TIME1234"), x11.display());
    ASSERT_TRUE(second->waitForFinished(kStartMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    QString output;
    const QString expected = QStringLiteral("activation request (token \"test_TIME1234\"): window FMain");
    ASSERT_TRUE(waitForOutput(first, output, expected).contains(expected)) << output.toStdString();
    EXPECT_EQ(startupIds(x11.display()), QStringList{QStringLiteral("test_TIME1234")});
}

// The message that ends a start quotes an id the message format would
// otherwise cut.
TEST(StartupNotification, RemoveMessageQuotesWhatTheFormatNeeds) {
    const struct {
        const char* id;
        const char* message;
    } cases[] = {
        {"test_TIME1234", "remove: ID=test_TIME1234"},
        {"my launcher_TIME5", "remove: ID=\"my launcher_TIME5\""},
        {"a\"b\\c", "remove: ID=\"a\\\"b\\\\c\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopWindows::startupRemoveMessage(QString::fromUtf8(c.id)), QByteArray(c.message)) << c.id;
}

} // namespace
