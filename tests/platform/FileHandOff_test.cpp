// A file put at the user's hand: on the clipboard as a file, and shown by
// the desktop's file manager (a stand-in service on a private session bus),
// else its folder opened.
#include "platform/DesktopOpener.h"
#include "platform/FileHandOff.h"
#include "support/FileContents.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RecordingOpener final : public DesktopOpener {
public:
    RecordingOpener() { install(this); }
    ~RecordingOpener() override { install(nullptr); }
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

TEST(FileHandOff, FilesTravelAsFileAddressesAndAsCopiedFiles) {
    const QStringList files = {QStringLiteral("/tmp/outbox/send-1/PLO_1.wav"),
                               QStringLiteral("/tmp/outbox/send-1/PLO 2.wav")};
    std::unique_ptr<QMimeData> data(FileHandOff::filesAsMimeData(files));
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/outbox/send-1/PLO_1.wav\nfile:///tmp/outbox/send-1/PLO%202.wav"));

    FileHandOff::putOnClipboard({files[0]});
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->urls(), QList<QUrl>{QUrl::fromLocalFile(files[0])});
}

// Qt joins the session bus once per process: this one test makes the bus,
// with a file manager on it first and then without.
TEST(FileHandOff, FileManagerShowsTheFileElseItsFolderOpens) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("shown"));
    const QString file = dir.filePath(QStringLiteral("PLO_1.wav"));
    RecordingOpener opener;
    {
        FileManagerStandIn fileManager(record);
        ASSERT_TRUE(fileManager.ready());
        EXPECT_TRUE(FileHandOff::showInFileManager({file}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !linesOf(record).isEmpty(); }, 10000));
        EXPECT_EQ(linesOf(record), QStringList{QUrl::fromLocalFile(file).toString()});
        EXPECT_TRUE(opener.opened.isEmpty());
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.FileManager1"));
        },
        10000));
    EXPECT_TRUE(FileHandOff::showInFileManager({file}));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

// On X11 the clipboard is another program's to read: xclip asks the owner,
// a program of ours that put the file there, for the file list.
TEST(FileHandOff, X11ClipboardGivesTheFileToAnotherProgram) {
    PrivateXServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString file = QStringLiteral("/tmp/outbox/send-1/PLO_1.wav");
    QProcess owner;
    owner.setProcessEnvironment(environment);
    owner.start(QStringLiteral(PARLORA_CLIPBOARD_OWNER), {file});
    ASSERT_TRUE(owner.waitForReadyRead(60000)) << owner.readAllStandardError().toStdString();
    ASSERT_TRUE(owner.readAllStandardOutput().contains("ready"));

    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral("xclip"),
                 {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  QStringLiteral("text/uri-list")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), QUrl::fromLocalFile(file).toString());
    owner.kill();
    owner.waitForFinished();
}

} // namespace
