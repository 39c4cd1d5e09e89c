// The per-user copies of the shipped files after an upgrade: new keys and
// pages arrive, nothing the user changed is lost.
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SeededFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString misc(const QString& path, const char* key) { return IniFile(path).readString("Misc", key, "<absent>"); }

// An older version's files, seeded into the user's folder, then the new
// version's files in the shipped folder.
class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(shipped.filePath("Config.ini"), "[PRL]\nVersion=0.1.0\nVersionCode=100\nUserLanguage=?\n");
        write(shipped.filePath("Languages/English.ini"),
              "[FMain]\nFMain.xpbRec.Caption=Rec\n\n[Misc]\nSubject=Voice message\nReady=< Ready >\n");
        write(shipped.filePath("Languages/Spanish.ini"), "[Misc]\nReady=< Listo >\n");
        write(shipped.filePath("help/pp-faq.htm"), "old faq");
        write(shipped.filePath("help/pp-about.htm"), "old about");
    }
    void seedAndRefresh() {
        ASSERT_TRUE(ProgramFolder::seed(shipped.path(), user.path()));
        SeededFiles::refresh(shipped.path(), user.path());
    }
    void shipNewVersion() {
        write(shipped.filePath("Config.ini"), "[PRL]\nVersion=0.2.0\nVersionCode=200\nUserLanguage=?\n");
        write(shipped.filePath("Languages/English.ini"),
              "[FMain]\nFMain.xpbRec.Caption=Record\nFMain.xpbStop.Caption=Stop\n\n[Misc]\nSubject=Voice "
              "message\nReady=< Ready >\nNoMp3Encoder=Install lame\n\n[FNew]\nFNew.Caption=New window\n");
        write(shipped.filePath("Languages/Spanish.ini"), "[Misc]\nReady=< Preparado >\nNoMp3Encoder=Instale lame\n");
        write(shipped.filePath("help/pp-faq.htm"), "new faq");
        write(shipped.filePath("help/pp-about.htm"), "new about");
        write(shipped.filePath("help/pp-new.htm"), "new page");
    }

    QTemporaryDir shipped, user;
};

TEST_F(UpgradeTest, NewKeysAndPagesArriveAndTheUsersChangesStay) {
    seedAndRefresh();
    // The user sets the mail subject, edits a help page and the window position is stored.
    IniFile(user.filePath("Languages/English.ini")).writeString("Misc", "Subject", "Listen!");
    write(user.filePath("help/pp-faq.htm"), "my own notes");
    IniFile(user.filePath("Config.ini")).writeString("Position", "Top", "42");

    shipNewVersion();
    SeededFiles::refresh(shipped.path(), user.path());

    const QString english = user.filePath("Languages/English.ini");
    EXPECT_EQ(misc(english, "Subject"), "Listen!");
    EXPECT_EQ(misc(english, "NoMp3Encoder"), "Install lame");
    // The user's file follows the translations the user left as shipped.
    EXPECT_EQ(IniFile(english).readString("FMain", "FMain.xpbRec.Caption", ""), "Record");
    EXPECT_EQ(IniFile(english).readString("FMain", "FMain.xpbStop.Caption", ""), "Stop");
    EXPECT_EQ(IniFile(english).readString("FNew", "FNew.Caption", ""), "New window");
    EXPECT_EQ(read(user.filePath("Languages/Spanish.ini")),
              read(shipped.filePath("Languages/Spanish.ini"))); // unchanged: replaced
    EXPECT_EQ(read(user.filePath("help/pp-faq.htm")), "my own notes");
    EXPECT_EQ(read(user.filePath("help/pp-about.htm")), "new about");
    EXPECT_EQ(read(user.filePath("help/pp-new.htm")), "new page");
    EXPECT_EQ(IniFile(user.filePath("Config.ini")).readString("Position", "Top", ""), "42");

    // The next start changes nothing more: the user's texts are still theirs.
    IniFile(english).writeString("Misc", "Subject", "Listen again!");
    SeededFiles::refresh(shipped.path(), user.path());
    EXPECT_EQ(misc(english, "Subject"), "Listen again!");
    EXPECT_EQ(read(user.filePath("help/pp-faq.htm")), "my own notes");
}

// A folder seeded by a version that kept no record: help pages are the
// program's own and follow; language files only gain their missing keys.
TEST_F(UpgradeTest, FolderWithoutRecordGetsNewPagesAndMissingKeys) {
    ASSERT_TRUE(ProgramFolder::seed(shipped.path(), user.path()));
    IniFile(user.filePath("Languages/Spanish.ini")).writeString("Misc", "Subject", "Escuche");
    shipNewVersion();
    SeededFiles::refresh(shipped.path(), user.path());
    EXPECT_EQ(read(user.filePath("help/pp-faq.htm")), "new faq");
    const QString spanish = user.filePath("Languages/Spanish.ini");
    EXPECT_EQ(misc(spanish, "Subject"), "Escuche");
    EXPECT_EQ(misc(spanish, "Ready"), "< Listo >");
    EXPECT_EQ(misc(spanish, "NoMp3Encoder"), "Instale lame");
}

struct KeyAfterUpgrades {
    const char* section;
    const char* key;
    const char* shipped[3];  // by version 0.1, 0.2, 0.3 (nullptr: not shipped)
    const char* usersValue;  // written before the first upgrade (nullptr: none)
    const char* expected[2]; // in the user's file after 0.2 and after 0.3
};

// The user saved mail texts into the language file, and changed one
// translation by hand. Two upgrades follow: each key that still holds what
// the version before shipped takes the new text; the keys the user wrote
// stay theirs.
TEST_F(UpgradeTest, ChangedLanguageFileFollowsTheTranslationsTheUserLeftAsShipped) {
    const KeyAfterUpgrades keys[] = {
        {"Misc", "Subject", {"Voice message", "Voice mail", "Voice mail"}, "Listen!", {"Listen!", "Listen!"}},
        {"Misc", "BodyText", {"Hello", "Hello", "Hi"}, nullptr, {"Hello", "Hi"}},
        {"Misc",
         "Update1",
         {"Conecting with server", "Connecting with server", "Connecting to the server"},
         nullptr,
         {"Connecting with server", "Connecting to the server"}},
        {"Misc", "Ready", {"< Ready >", "< Ready. >", "< Ready! >"}, "< Go >", {"< Go >", "< Go >"}},
        {"FMain", "FMain.xpbRec.Caption", {"Rec", "Rec", "Record"}, nullptr, {"Rec", "Record"}},
        {"Misc",
         "NoMp3Encoder",
         {nullptr, "Install lame", "Install the lame package"},
         nullptr,
         {"Install lame", "Install the lame package"}},
    };
    auto ship = [&](int version) {
        QByteArray content;
        for (const char* section : {"FMain", "Misc"}) {
            content += QByteArray("[") + section + "]\n";
            for (const KeyAfterUpgrades& k : keys)
                if (k.shipped[version] && qstrcmp(k.section, section) == 0)
                    content += QByteArray(k.key) + '=' + k.shipped[version] + '\n';
        }
        write(shipped.filePath("Languages/English.ini"), content);
    };
    ship(0);
    seedAndRefresh();
    const QString english = user.filePath("Languages/English.ini");
    for (const KeyAfterUpgrades& k : keys)
        if (k.usersValue)
            ASSERT_TRUE(IniFile(english).writeString(k.section, k.key, k.usersValue));

    for (int upgrade = 0; upgrade < 2; ++upgrade) {
        ship(upgrade + 1);
        SeededFiles::refresh(shipped.path(), user.path());
        for (const KeyAfterUpgrades& k : keys)
            EXPECT_EQ(IniFile(english).readString(k.section, k.key, "<absent>").toStdString(), k.expected[upgrade])
                << k.key << " after upgrade " << upgrade + 1;
    }
}

TEST(FollowShippedKeys, KeepsEveryLineAndAddsOnlyWhatIsMissingWithoutTheShippedValues) {
    QTemporaryDir dir;
    write(dir.filePath("user.ini"), "; the user's notes\r\n[misc]\r\nREADY=Mine\r\n\r\n[Other]\r\nA=1\r\n");
    write(dir.filePath("shipped.ini"), "[Misc]\nReady=Theirs\nSec=Sec.\n[Other]\nA=2\nB=2\n");
    EXPECT_TRUE(SeededFiles::followShippedKeys(dir.filePath("user.ini"), dir.filePath("shipped.ini")));
    EXPECT_EQ(read(dir.filePath("user.ini")),
              "; the user's notes\r\n[misc]\r\nREADY=Mine\r\nSec=Sec.\r\n\r\n[Other]\r\nA=1\r\nB=2\r\n");
    EXPECT_FALSE(SeededFiles::followShippedKeys(dir.filePath("user.ini"), dir.filePath("shipped.ini")));
}

} // namespace
