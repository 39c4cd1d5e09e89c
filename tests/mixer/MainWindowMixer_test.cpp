// The main window's mixer commands: the volume panel buttons and menu
// items with stand-in panel programs, and the microphone set-up run by the
// activation on the test sound server.

#include "VirtualMicrophone.h"
#include "app/UMain.h"
#include "mixer/AMyMixer.h"
#include "mixer/VolumePanels.h"
#include "platform/BackgroundTask.h"
#include "platform/IniFile.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using VolumePanels::Command;
using VolumePanels::Page;

// Each row gives a desktop, the programs reported as installed and a page. From the rows:
// pavucontrol is preferred on GNOME (-t 4 for input, -t 3 for output); KDE takes pavucontrol-qt;
// without either, gnome-control-center sound or kcmshell6/systemsettings kcm_pulseaudio are used;
// with nothing installed the result is nullopt.
TEST(VolumePanels, ThePanelProgramIsChosenByWhatIsInstalledAndTheDesktop) {
    const struct {
        const char* desktop;
        QStringList installed;
        Page page;
        std::optional<Command> expected;
    } cases[] = {
        {"GNOME", {"pavucontrol", "gnome-control-center"}, Page::Input, Command{"pavucontrol", {"-t", "4"}}},
        {"GNOME", {"pavucontrol", "pavucontrol-qt"}, Page::Output, Command{"pavucontrol", {"-t", "3"}}},
        {"KDE", {"pavucontrol", "pavucontrol-qt"}, Page::Input, Command{"pavucontrol-qt", {"-t", "4"}}},
        {"ubuntu:GNOME",
         {"gnome-control-center", "kcmshell6"},
         Page::Input,
         Command{"gnome-control-center", {"sound"}}},
        {"KDE", {"gnome-control-center", "kcmshell6"}, Page::Output, Command{"kcmshell6", {"kcm_pulseaudio"}}},
        {"", {"systemsettings"}, Page::Input, Command{"systemsettings", {"kcm_pulseaudio"}}},
        {"XFCE", {}, Page::Input, std::nullopt},
    };
    for (const auto& c : cases) {
        // The predicate stands in for a PATH lookup, so the result depends only on the row and not
        // on the machine.
        const auto chosen = VolumePanels::Choose(c.page, QString::fromUtf8(c.desktop),
                                                 [&](const QString& program) { return c.installed.contains(program); });
        EXPECT_EQ(chosen, c.expected) << c.desktop << " " << c.installed.join(u',').toStdString();
    }
}

// A folder that is the whole PATH for the test, with stand-in programs
// that write their arguments into a file.
class StandInPath {
public:
    StandInPath() : savedPath_(qgetenv("PATH")), savedDesktop_(qgetenv("XDG_CURRENT_DESKTOP")) {
        qputenv("PATH", dir_.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    }
    ~StandInPath() {
        qputenv("PATH", savedPath_);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop_);
    }
    void add(const QString& program) {
        QFile script(dir_.filePath(program));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(program, arguments()).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QString arguments() const { return dir_.filePath(QStringLiteral("arguments.txt")); }
    // What the stand-ins were started with, one line each, once at least
    // `count` of them have written their line (they run on their own).
    QStringList started(qsizetype count) const {
        QStringList lines;
        // The wait's result is ignored: on a timeout the lines read so far are returned, so the
        // caller's expectation shows what did arrive.
        QTest::qWaitFor(
            [&] {
                QFile file(arguments());
                lines = file.open(QIODevice::ReadOnly)
                            ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                            : QStringList();
                return lines.size() >= count;
            },
            5000);
        return lines;
    }

private:
    // The folder is removed when the object is destroyed, which happens after the destructor body
    // has restored PATH.
    QTemporaryDir dir_;
    QByteArray savedPath_;
    QByteArray savedDesktop_;
};

// Tests read dialogs.shown for the texts of the messages the window put up.
class MainWindowMixer : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowMixer, ThePanelButtonsAndMenuItemsOpenTheInputAndOutputPages) {
    StandInPath path;
    path.add(QStringLiteral("pavucontrol"));
    path.add(QStringLiteral("gnome-control-center"));
    TFMain window;
    window.xpbtMic->click();
    // Waiting for the first launch before triggering more makes sure the microphone button alone
    // gives the input page.
    ASSERT_EQ(path.started(1), QStringList{QStringLiteral("pavucontrol -t 4")});
    window.menuAction(QStringLiteral("WaveControl1"))->trigger();
    window.xpbtWave->click();
    window.menuAction(QStringLiteral("MicWaveControls1"))->trigger();
    // The stand-ins run side by side: their lines come in any order.
    QStringList started = path.started(4);
    started.sort();
    EXPECT_EQ(started, (QStringList{QStringLiteral("pavucontrol -t 3"), QStringLiteral("pavucontrol -t 3"),
                                    QStringLiteral("pavucontrol -t 4"), QStringLiteral("pavucontrol -t 4")}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// PATH holds no programs at all, so each of the two commands is expected to show NoPanelText
// instead of starting anything.
TEST_F(MainWindowMixer, WithoutAPanelProgramTheUserIsToldWhatToInstall) {
    StandInPath path;
    TFMain window;
    window.xpbtMic->click();
    window.menuAction(QStringLiteral("WaveControl1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{VolumePanels::NoPanelText(), VolumePanels::NoPanelText()}));
    EXPECT_TRUE(dialogs.shown.value(0).contains(QStringLiteral("pavucontrol")));
}

// With Mic=1 the set-up is not expected to run and vmic stays muted. With Mic=0 it runs and
// unmutes vmic. In both cases Mic reads 1 afterwards.
TEST_F(MainWindowMixer, TheActivationRunsTheMicrophoneSetUpOnlyWhenAskedFor) {
    virtualmic::VirtualMicrophone vmic(QStringLiteral("vmic"),
                                       QStringLiteral("device.form_factor=microphone device.description=VirtualMic"));
    ASSERT_TRUE(vmic.loaded())
        << "needs the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";
    IniFile config(folder.file(QStringLiteral("Config.ini")));
    const struct {
        const char* mic;
        bool runs;
    } cases[] = {{"1", false}, {"0", true}};
    for (const auto& c : cases) {
        // vmic is muted again for each case, so an unmute can only come from this case's
        // activation.
        virtualmic::pactl({QStringLiteral("set-source-mute"), QStringLiteral("vmic"), QStringLiteral("1")});
        ASSERT_TRUE(config.writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString::fromUtf8(c.mic)));
        TFMain window;
        EXPECT_EQ(window.mixer().MixerId(), 0);
        window.FMainOnActivate();
        // The set-up runs beside the window.
        auto* setUp = window.findChild<BackgroundTask*>(QStringLiteral("MicSetUp"));
        ASSERT_NE(setUp, nullptr);
        // Server state is read only once the MicSetUp task has stopped, with up to 10 s allowed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !setUp->running(); }, 10000));
        const QString mute = virtualmic::pactl({QStringLiteral("get-source-mute"), QStringLiteral("vmic")});
        EXPECT_EQ(mute, c.runs ? QStringLiteral("Mute: no") : QStringLiteral("Mute: yes")) << c.mic;
        EXPECT_EQ(config.readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("1"));
    }
}

TEST_F(MainWindowMixer, TheBugReportDescribesTheServersDevicesAndGoesToTheMailClient) {
    virtualmic::VirtualMicrophone vmic(QStringLiteral("vmic"),
                                       QStringLiteral("device.form_factor=microphone device.description=VirtualMic"));
    ASSERT_TRUE(vmic.loaded())
        << "needs the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";
    TestDesktop desktop;
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    TFMain window;
    window.menuAction(QStringLiteral("BugReport1"))->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();

    // The report's lines end in CRLF, so splitting on '\n' leaves a trailing '\r' that each
    // expected line includes.
    const QList<QByteArray> lines = folder.read(QStringLiteral("BugReport.log")).split('\n');
    EXPECT_TRUE(lines.contains("Windows version: " + QSysInfo::prettyProductName().toUtf8() + " (" +
                               QSysInfo::kernelType().toUtf8() + " " + QSysInfo::kernelVersion().toUtf8() + ")\r"));
    EXPECT_TRUE(lines.contains("Sound server: pulseaudio 16.1\r"));
    EXPECT_TRUE(lines.contains("Nunmers of sound cards:  1\r"));
    EXPECT_TRUE(lines.contains("Product Name: Devices without a card\r"));
    EXPECT_TRUE(lines.contains("Connection: 0 (VirtualMic)     Type: 4099\r"));
    const auto args = desktop.recordedArguments();
    ASSERT_TRUE(args);
    const ComposedMail mail = readAs(ClientKind::Thunderbird, *args);
    ASSERT_EQ(mail.attachments.size(), 1);
    QFile attached(mail.attachments[0]);
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    EXPECT_EQ(attached.readAll(), folder.read(QStringLiteral("BugReport.log")));
}

} // namespace
