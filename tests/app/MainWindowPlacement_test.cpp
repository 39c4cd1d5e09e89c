// Where the main window opens: a stored size or position that the screen
// cannot show whole (a caption once made the window 32,767 pixels wide, a
// second screen has gone) is pulled back onto the screen, and what is
// stored at close is what the screen showed.
#include "app/UMain.h"
#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowPlacementTest, AStoredPlaceOffTheScreenIsPulledBackAndStoredSo) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        const char* position;
    } cases[] = {
        {"32,767 pixels wide", "[Position]\nTop=150\nLeft=150\nWidth=32767\nHeight=274\n"},
        {"on a screen that has gone", "[Position]\nTop=3000\nLeft=5000\nWidth=368\nHeight=274\n"},
        {"above and left of the screen", "[Position]\nTop=-900\nLeft=-2000\nWidth=368\nHeight=274\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.write("Config.ini", c.position));
        auto window = std::make_unique<TFMain>();
        window->show();
        EXPECT_TRUE(screen.contains(window->frameGeometry()))
            << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
        window->close();
        IniFile ini(folder.file("Config.ini"));
        const QRect stored(
            ini.readString("Position", "Left", "").toInt(), ini.readString("Position", "Top", "").toInt(),
            ini.readString("Position", "Width", "").toInt(), ini.readString("Position", "Height", "").toInt());
        EXPECT_TRUE(screen.contains(stored))
            << stored.x() << "," << stored.y() << " " << stored.width() << "x" << stored.height();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

} // namespace
