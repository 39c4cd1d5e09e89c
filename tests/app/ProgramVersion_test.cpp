/*
 * Checks the Config.ini laid out beside the program, and Config::recordRunningVersion on a
 * settings file already there. The laid-out file must carry the project's Version and VersionCode
 * and a UserLanguage of "?". Each later case writes its own Config.ini into a fresh TestFolder
 * before the call. Older or absent version keys get the running values while the language and
 * codec stay; a current file stays byte for byte the same.
 */
#include "app/Config.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(ProgramVersionTest, LaidOutConfigCarriesTheProjectVersion) {
    const IniFile shipped(runtimeDir() + QStringLiteral("/Config.ini"));
    EXPECT_EQ(shipped.readString("PRL", "Version", {}), PARLORA_VERSION);
    EXPECT_EQ(shipped.readString("PRL", "VersionCode", {}), PARLORA_VERSION_CODE);
    EXPECT_EQ(shipped.readString("PRL", "UserLanguage", {}), "?");
}

// A settings file seeded by an older version (or without the keys) learns
// the running version; the user's own settings stay.
TEST(ProgramVersionTest, OlderSettingsGetTheRunningVersionAtStart) {
    // The cases hold older values, no version keys, and a current VersionCode without Version in a
    // [PRL] section placed after [Compressor].
    const QByteArray cases[] = {
        "[PRL]\r\nVersion=0.0.9\r\nVersionCode=9\r\nUserLanguage=Spanish.ini\r\n[Compressor]\r\nCodec=GSM 6.10\r\n",
        "[PRL]\r\nUserLanguage=Spanish.ini\r\n[Compressor]\r\nCodec=GSM 6.10\r\n",
        "[Compressor]\r\nCodec=GSM 6.10\r\n[PRL]\r\nVersionCode=" PARLORA_VERSION_CODE
        "\r\nUserLanguage=Spanish.ini\r\n",
    };
    for (const QByteArray& before : cases) {
        TestFolder folder(false);
        ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), before));
        EXPECT_TRUE(Config::recordRunningVersion());
        EXPECT_EQ(Config::read("PRL", "Version", {}), PARLORA_VERSION) << before.constData();
        EXPECT_EQ(Config::read("PRL", "VersionCode", {}), PARLORA_VERSION_CODE) << before.constData();
        EXPECT_EQ(Config::read("PRL", "UserLanguage", {}), "Spanish.ini");
        EXPECT_EQ(Config::read("Compressor", "Codec", {}), "GSM 6.10");
    }
}

TEST(ProgramVersionTest, CurrentSettingsAreLeftUntouched) {
    TestFolder folder(false);
    const QByteArray current = "[PRL]\r\nVersion=" PARLORA_VERSION "\r\nVersionCode=" PARLORA_VERSION_CODE "\r\n";
    ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), current));
    EXPECT_TRUE(Config::recordRunningVersion());
    // Comparing raw bytes shows that nothing was rewritten, including line endings and key order.
    EXPECT_EQ(folder.read(QStringLiteral("Config.ini")), current);
}

} // namespace
