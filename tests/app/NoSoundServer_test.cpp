// The main window without a sound server: it opens, the user is told, and
// Rec, Stop and Play behave as ever without crashing or hanging.
#include "app/UMain.h"
#include "platform/RecordingDevice.h"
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

TEST(MainWindowWithoutSoundServer, OpensTellsTheUserAndKeepsWorking) {
    ASSERT_TRUE(g_serverGone);
    TestFolder folder;
    ScriptedDialogs dialogs;
    TFMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 3000));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("microphone"));
    EXPECT_TRUE(window.isVisible());

    window.xpbRecClick();
    EXPECT_TRUE(window.HasTake);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.lbEstado->text() == "< Ready >"; }, 3000));
    window.xpbStopClick();
    window.xpbPlayClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.lbEstado->text() == "< Ready >"; }, 3000));
    EXPECT_EQ(window.MediaPlayer1->length(), 0);
    window.xpbDeleteClick();
    EXPECT_FALSE(window.HasTake);
    EXPECT_EQ(dialogs.shown.size(), 1); // nothing more was reported
}

} // namespace
