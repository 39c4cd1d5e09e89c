// Settings files that cannot be written: what the user chose holds for the
// rest of the run, and the user is told once a run and file, through the
// message lookup, with the file's name.
#include "i18n/IniLang.h"
#include "i18n/SettingsFile.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kEnglishNotice =
    QStringLiteral("Your settings cannot be written to this file. Parlora keeps them only until it is closed:");

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { LanguageTexts.reset(); }
    void TearDown() override { LanguageTexts.reset(); }

    void makeReadOnly(const QString& name) const {
        ASSERT_TRUE(QFile::setPermissions(folder.file(name),
                                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    void makeWritable(const QString& name) const {
        ASSERT_TRUE(QFile::setPermissions(folder.file(name),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    }

    TestFolder folder{false};
    ScriptedDialogs dialogs;
};

TEST_F(SettingsFileTest, AFailedWriteHoldsForTheRunAndIsToldOncePerFile) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n");
    folder.write("Other.ini", "[Mail]\nNotice=1\n");
    makeReadOnly("Config.ini");
    makeReadOnly("Other.ini");
    const QByteArray before = folder.read("Config.ini");

    SettingsFile config(folder.file("Config.ini"));
    EXPECT_FALSE(config.write("Compressor", "codec", "MP3 HQ"));
    EXPECT_EQ(folder.read("Config.ini"), before);
    // Any reader of the file sees it, names compared without regard to case.
    EXPECT_EQ(SettingsFile(folder.file("Config.ini")).read("COMPRESSOR", "Codec", "none"), "MP3 HQ");
    EXPECT_EQ(config.read("Compressor", "Other", "none"), "none");
    EXPECT_EQ(dialogs.shown, QStringList{kEnglishNotice + u'\n' + folder.file("Config.ini")});

    EXPECT_FALSE(config.write("Dirs", "LastSavestDir", "/home/me"));
    EXPECT_EQ(config.read("Dirs", "LastSavestDir", "none"), "/home/me");
    EXPECT_EQ(dialogs.shown.size(), 1) << "the same file is told once a run";

    EXPECT_FALSE(SettingsFile(folder.file("Other.ini")).write("Mail", "Notice", "0"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1], kEnglishNotice + u'\n' + folder.file("Other.ini"));
}

TEST_F(SettingsFileTest, AWriteThatSucceedsLaterIsWhatIsRead) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n");
    makeReadOnly("Config.ini");
    SettingsFile config(folder.file("Config.ini"));
    EXPECT_FALSE(config.write("Compressor", "Codec", "MP3 HQ"));
    makeWritable("Config.ini");
    EXPECT_TRUE(config.write("Compressor", "Codec", "DSP TrueSpeech"));
    EXPECT_EQ(config.read("Compressor", "Codec", "none"), "DSP TrueSpeech");
    EXPECT_EQ(IniFile(folder.file("Config.ini")).readString("Compressor", "Codec", "none"), "DSP TrueSpeech");
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// The notice speaks the active language.
TEST_F(SettingsFileTest, TheNoticeComesFromTheActiveLanguage) {
    folder.write("Languages/German.ini", "[Misc]\nSettingsNotStored=Nicht gespeichert:\n");
    folder.write("Config.ini", "");
    makeReadOnly("Config.ini");
    LanguageTexts = LoadLanguage("German.ini");
    ASSERT_TRUE(LanguageTexts);
    SettingsFile(folder.file("Config.ini")).write("PRL", "UserLanguage", "German.ini");
    EXPECT_EQ(dialogs.shown, QStringList{"Nicht gespeichert:\n" + folder.file("Config.ini")});
}

// The mail texts live in the language file: texts it could not take are
// loaded with it for the rest of the run, so the send command uses them.
TEST_F(SettingsFileTest, ALanguageFileLoadsWithTheTextsItCouldNotTake) {
    folder.write("Languages/English.ini", "[Misc]\nSubject=Voice message\nReady=< Ready >\n");
    makeReadOnly("Languages/English.ini");
    EXPECT_FALSE(SettingsFile(folder.file("Languages/English.ini")).write("Misc", "Subject", "From me"));
    const std::optional<LanguageFile> texts = LoadLanguage("English.ini");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->value("Misc", "Subject"), "From me");
    EXPECT_EQ(texts->value("Misc", "Ready"), "< Ready >");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(u'\n' + folder.file("Languages/English.ini")))
        << dialogs.shown[0].toStdString();
}

} // namespace
