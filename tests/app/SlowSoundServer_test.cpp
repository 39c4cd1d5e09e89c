// The main window with a sound server that is running but does not answer
// for three seconds, as a heavily loaded machine may leave it: the window
// paints while the server is silent, and once the server answers the user
// is not told that there is no microphone, for there is one.
#include "app/UMain.h"
#include "i18n/IniLang.h"
#include "platform/BackgroundTask.h"
#include "support/AudioTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kServerSilentMs = 3000;
// How long a question to the server may wait for its answer on the window's
// thread (PulseServer's default deadline). A first paint later than that
// means the window waited for a question to give up: this is no speed goal,
// but the sign of a wait that should not be there.
constexpr int kServerDeadlineMs = 1000;

class MainWindowWithSlowSoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.resume();
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    audiotest::PrivateSoundServer server;
    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowWithSlowSoundServer, PaintsAtOnceAndFindsTheMicrophoneWhenTheServerAnswers) {
    // The shipped configuration, whose first activation also sets up the
    // microphone: both questions to the server wait beside the window.
    ASSERT_TRUE(folder.write("Config.ini", "[Controls]\nMic=0\n"));
    ASSERT_TRUE(server.pause());
    QElapsedTimer silent;
    silent.start();
    QTimer::singleShot(kServerSilentMs, [this] { server.resume(); });

    TFMain window;
    bool painted = false;
    QObject::connect(&window, &TFMain::firstPainted, [&] { painted = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted; }, kServerSilentMs * 2));
    const qint64 paintedAfterMs = silent.elapsed();
    RecordProperty("first_paint_ms", static_cast<int>(paintedAfterMs));
    EXPECT_LT(paintedAfterMs, kServerDeadlineMs) << "the window waited for the server before it painted";

    auto* check = window.findChild<BackgroundTask*>(QStringLiteral("MicrophoneCheck"));
    auto* setUp = window.findChild<BackgroundTask*>(QStringLiteral("MicSetUp"));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(setUp, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return silent.elapsed() > kServerSilentMs && !check->running() && !setUp->running(); },
                        kServerSilentMs * 4));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    // The set-up ran against the server once it answered, and says so.
    EXPECT_TRUE(folder.read("Config.ini").contains("Mic=1")) << folder.read("Config.ini").toStdString();
}

} // namespace
