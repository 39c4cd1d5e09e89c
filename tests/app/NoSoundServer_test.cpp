// The main window without a sound server: it opens, the user is told, and
// Rec, Stop and Play tell what failed (in the user's language) without
// crashing, hanging or leaving an empty take behind.
#include "app/UMain.h"
#include "i18n/IniLang.h"
#include "sound/RecordingDevice.h"
#include "support/AudioTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Before main() creates the application: no server listens on this socket.
const bool g_serverGone = [] {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/parlora-no-sound-server", 1);
    return true;
}();

const QString kNoMicrophone =
    QStringLiteral("No microphone can be used: the sound server is not running or has no input device.");

class MainWindowWithoutSoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_serverGone);
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    // The next message the window shows, or a note that none came.
    QString nextMessage(int boundMs = 3000) {
        if (!QTest::qWaitFor([&] { return dialogs.shown.size() > taken; }, boundMs))
            return QStringLiteral("<no message>");
        return dialogs.shown.at(taken++);
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    qsizetype taken = 0;
};

TEST_F(MainWindowWithoutSoundServer, OpensTellsTheUserAndKeepsWorking) {
    TFMain window;
    window.show();
    EXPECT_EQ(nextMessage(), kNoMicrophone);
    EXPECT_TRUE(window.isVisible());

    // A failed Rec is told and leaves no take: Save and Play ask for one.
    window.xpbRecClick();
    EXPECT_EQ(nextMessage(), kNoMicrophone);
    EXPECT_FALSE(window.HasTake);
    EXPECT_FALSE(window.IsRecording);
    EXPECT_EQ(window.lbEstado->text(), "New File -> Rec");
    window.SalvarGrabacion1Click();
    EXPECT_EQ(nextMessage(), "Empty file, Please record your voice first");
    window.xpbStopClick();
    EXPECT_EQ(nextMessage(), "Empty file, Please record your voice first");

    // A take from a file cannot be played either, and that is told too.
    ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(audiotest::recordingFormat(), audiotest::tone(500))));
    ASSERT_TRUE(window.MediaPlayer1->open(folder.file("take.wav")));
    window.HasTake = true;
    window.xpbPlayClick();
    EXPECT_EQ(nextMessage(), "The message cannot be played: the sound server is not running or has no output device.");
    // The failed Rec recorded nothing, so no display tick may warn that a
    // take is unprotected.
    window.DisplayTick();
    EXPECT_EQ(window.lbEstado->text(), "< Ready >");
    EXPECT_TRUE(window.HasTake);
    EXPECT_EQ(window.MediaPlayer1->length(), 500);

    window.xpbDeleteClick();
    EXPECT_FALSE(window.HasTake);
    QTest::qWait(200);
    EXPECT_EQ(dialogs.shown.size(), taken) << dialogs.shown.join("|").toStdString();
}

TEST_F(MainWindowWithoutSoundServer, TellsItInTheUsersLanguage) {
    ASSERT_TRUE(folder.write("Config.ini", "[PRL]\nUserLanguage=German.ini\n"));
    TFMain window;
    window.show();
    const QString german = QString::fromUtf8(
        "Es kann kein Mikrofon verwendet werden: Der Soundserver läuft nicht oder hat kein Eingabegerät.");
    EXPECT_EQ(nextMessage(), german);
    window.xpbRecClick();
    EXPECT_EQ(nextMessage(), german);
    EXPECT_EQ(window.lbEstado->text(), LookupMessage("New File -> Rec", "NewF"));
    EXPECT_NE(window.lbEstado->text(), "New File -> Rec");
}

} // namespace
