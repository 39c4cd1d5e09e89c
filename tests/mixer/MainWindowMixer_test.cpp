// The main window's mixer commands: the volume panel buttons and menu
// items with stand-in panel programs, and the microphone set-up run by the
// activation on the test sound server.

#include "VirtualMicrophone.h"
#include "app/UMain.h"
#include "mixer/AMyMixer.h"
#include "mixer/VolumePanels.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using VolumePanels::Command;
using VolumePanels::Page;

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
        {"ubuntu:GNOME", {"gnome-control-center", "kcmshell6"}, Page::Input, Command{"gnome-control-center", {"sound"}}},
        {"KDE", {"gnome-control-center", "kcmshell6"}, Page::Output, Command{"kcmshell6", {"kcm_pulseaudio"}}},
        {"", {"systemsettings"}, Page::Input, Command{"systemsettings", {"kcm_pulseaudio"}}},
        {"XFCE", {}, Page::Input, std::nullopt},
    };
    for (const auto& c : cases) {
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
    // What the stand-ins were started with, one line each.
    QStringList started() const {
        QFile file(arguments());
        if (!QTest::qWaitFor([&] { return file.exists(); }, 5000) || !file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
    QByteArray savedDesktop_;
};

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
    ASSERT_EQ(path.started(), QStringList{QStringLiteral("pavucontrol -t 4")});
    window.menuAction(QStringLiteral("WaveControl1"))->trigger();
    window.xpbtWave->click();
    window.menuAction(QStringLiteral("MicWaveControls1"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return path.started().size() == 4; }, 5000));
    EXPECT_EQ(path.started(), (QStringList{QStringLiteral("pavucontrol -t 4"), QStringLiteral("pavucontrol -t 3"),
                                           QStringLiteral("pavucontrol -t 3"), QStringLiteral("pavucontrol -t 4")}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MainWindowMixer, WithoutAPanelProgramTheUserIsToldWhatToInstall) {
    StandInPath path;
    TFMain window;
    window.xpbtMic->click();
    window.menuAction(QStringLiteral("WaveControl1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{VolumePanels::NoPanelText(), VolumePanels::NoPanelText()}));
    EXPECT_TRUE(dialogs.shown.value(0).contains(QStringLiteral("pavucontrol")));
}

TEST_F(MainWindowMixer, TheActivationRunsTheMicrophoneSetUpOnlyWhenAskedFor) {
    virtualmic::VirtualMicrophone vmic(QStringLiteral("vmic"),
                                       QStringLiteral("device.form_factor=microphone device.description=VirtualMic"));
    ASSERT_TRUE(vmic.loaded()) << "needs the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";
    IniFile config(folder.file(QStringLiteral("Config.ini")));
    const struct {
        const char* mic;
        bool runs;
    } cases[] = {{"1", false}, {"0", true}};
    for (const auto& c : cases) {
        virtualmic::pactl({QStringLiteral("set-source-mute"), QStringLiteral("vmic"), QStringLiteral("1")});
        ASSERT_TRUE(config.writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString::fromUtf8(c.mic)));
        TFMain window;
        EXPECT_EQ(window.Mixer->MixerId(), 0);
        window.FMainOnActivate();
        const QString mute = virtualmic::pactl({QStringLiteral("get-source-mute"), QStringLiteral("vmic")});
        EXPECT_EQ(mute, c.runs ? QStringLiteral("Mute: no") : QStringLiteral("Mute: yes")) << c.mic;
        EXPECT_EQ(config.readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("1"));
    }
}

} // namespace
