// A Config.ini the program cannot write (read-only): the codec the user
// chooses holds for the rest of the run, in the dialog, on the display and
// for the next compression; the user is told once a run, in the active
// language, with the file's name, whichever setting fails first.
#include "app/Config.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class SettingsNotWrittenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override { SetUp(); }

    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(SettingsNotWrittenTest, CodecChoiceHoldsForTheRunAndTheUserIsToldOnceInTheirLanguage) {
    folder.write("Config.ini", "[PRL]\nUserLanguage=German.ini\n[Compressor]\nCodec=GSM 6.10\n");
    ASSERT_TRUE(QFile::setPermissions(folder.file("Config.ini"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = folder.read("Config.ini");
    const QString german = IniFile(folder.file("Languages/German.ini")).readString("Misc", "SettingsNotStored", "");
    ASSERT_FALSE(german.isEmpty());
    {
        TFMain window;
        window.show();
        TFSetCodec codec(&window, window.lbCodec);
        codec.show();
        ASSERT_TRUE(codec.rbGsm->isChecked());
        codec.rbMP3hq->setChecked(true);
        codec.xpbtOKClick();
        EXPECT_EQ(dialogs.shown, QStringList{german + u'\n' + folder.file("Config.ini")});
        EXPECT_EQ(window.lbCodec->text(), "MP3 HQ");
        EXPECT_EQ(Config::read("Compressor", "Codec", ""), "MP3 HQ"); // what the next job compresses with

        codec.rbGsm->setChecked(true);
        codec.hide();
        codec.show();
        EXPECT_TRUE(codec.rbMP3hq->isChecked()) << "the dialog shows the choice again";
        codec.hide();
        window.close(); // the window's position cannot be stored either
    }
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
    EXPECT_EQ(folder.read("Config.ini"), before);
}

} // namespace
