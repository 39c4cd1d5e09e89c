// A program inside a Flatpak cannot start the user's mail client: it hands
// the message to the desktop's Email portal. The real portal and its GTK
// backend run on a private session bus with a private X server; the
// program is told it runs in a sandbox through the override of its
// "/.flatpak-info" check, and the stand-in client that the portal starts
// must receive the attachment.
#include "VoiceMessageFixture.h"
#include "app/SendCommand.h"
#include "support/FileContents.h"
#include "support/MailTestSupport.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class PortalMailTest : public VoiceMessageTest {
protected:
    ScopedEnvironment environment{"PARLORA_FLATPAK_INFO", "XDG_CURRENT_DESKTOP", "GSETTINGS_BACKEND", "DISPLAY",
                                  "XDG_DATA_DIRS"};
    TestDesktop desktop;
    PrivateXServer x;
    QTemporaryDir dir;
};

TEST_F(PortalMailTest, SandboxedProgramSendsThroughThePortal) {
    ASSERT_TRUE(QFileInfo::exists("/usr/libexec/xdg-desktop-portal-gtk")) << "xdg-desktop-portal-gtk is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    const QString flatpakInfo = dir.filePath(QStringLiteral("flatpak-info"));
    QFile info(flatpakInfo);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[Application]\nname=org.example.parlora.Parlora\n");
    info.close();
    qputenv("PARLORA_FLATPAK_INFO", QFile::encodeName(flatpakInfo));
    // The portal picks its GTK backend for a GNOME desktop; the bus starts
    // both with the environment it was started with.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("GSETTINGS_BACKEND", "memory");
    qputenv("DISPLAY", x.display().toUtf8());
    // The portal's own files and settings schemas are the system's.
    qputenv("XDG_DATA_DIRS", qgetenv("XDG_DATA_DIRS") + ":/usr/local/share:/usr/share");
    desktop.installStandIn(QStringLiteral("mailer"));
    desktop.registerHandler(QStringLiteral("mailer %u"));
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());

    takeTheTestSpeech();
    window->xpbSendClick();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    const QByteArray compressed = bytesOf(window->sendCommand().lastAttachment());
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.recordedArguments().has_value(); }, 20000))
        << "the portal started no client";
    const ComposedMail mail = readAs(ClientKind::Other, *desktop.recordedArguments());
    EXPECT_TRUE(mail.body.startsWith(QStringLiteral("Hello, open the voice file."))) << mail.body.toStdString();
    ASSERT_EQ(mail.attachments.size(), 1) << desktop.recordedArguments()->join(u' ').toStdString();
    EXPECT_EQ(bytesOf(mail.attachments[0]), compressed);
}

} // namespace
