/*
 * Tests a registry-like store kept in one INI file whose section names are backslash-separated key
 * paths. Keys and value names match without case, with or without a leading backslash. A key
 * exists when a section lies at it or below it. readString returns an optional string, so a
 * missing value differs from an empty one. Writes go only into existing keys and refuse line
 * breaks, and a failed write leaves the old file in place. createKey makes the folder, the file
 * and the section. The path tests read XDG_CONFIG_HOME and XDG_CONFIG_DIRS.
 */
#include "platform/SettingsRegistry.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The subfolder exists only after writeFile or createKey, so the other tests start with
    // neither folder nor file.
    QString path = dir.path() + QStringLiteral("/parlora/registry.ini");

    void writeFile(const QByteArray& content) {
        QDir().mkpath(dir.path() + QStringLiteral("/parlora"));
        QFile f(path);
        // The result of open is not checked, so a failure shows up later as a missing key.
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QByteArray readFile() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsRegistryTest, DefaultPathFollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(SettingsRegistry::defaultPath(), QStringLiteral("/somewhere/config/parlora/registry.ini"));
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config, as the XDG base directory
    // rules require.
    qputenv("XDG_CONFIG_HOME", "relative/not/allowed");
    EXPECT_EQ(SettingsRegistry::defaultPath(), QDir::homePath() + QStringLiteral("/.config/parlora/registry.ini"));
    qputenv("XDG_CONFIG_HOME", saved);
}

// The machine-wide store is the first one found along XDG_CONFIG_DIRS.
TEST_F(SettingsRegistryTest, MachineWidePathFollowsXdgConfigDirs) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
    const QString first = dir.path() + QStringLiteral("/first");
    writeFile("[SOFTWARE\\Parlora]\nLang=1040\n"); // in dir/parlora
    // The file is written in dir's subfolder, so the cases show the search order. The first entry
    // whose store exists wins (dir after "first"). Relative entries are skipped. If no store
    // exists, the first absolute entry is used. If there is none, the result is /etc/xdg.
    const struct {
        QString dirs;
        QString expected;
    } cases[] = {
        {first + u':' + dir.path(), path},
        {QStringLiteral("relative/dir:") + dir.path(), path},
        {first + QStringLiteral(":/nonexistent/xdg"), first + QStringLiteral("/parlora/registry.ini")},
        {QStringLiteral("relative/only"), QStringLiteral("/etc/xdg/parlora/registry.ini")},
        {QString(), QStringLiteral("/etc/xdg/parlora/registry.ini")},
    };
    for (const auto& c : cases) {
        qputenv("XDG_CONFIG_DIRS", c.dirs.toUtf8());
        EXPECT_EQ(SettingsRegistry::machineWidePath(), c.expected) << c.dirs.toStdString();
    }
    // Unset and empty give the same default. The variable is put back only if it was set before,
    // so an unset variable stays unset.
    qunsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(SettingsRegistry::machineWidePath(), QStringLiteral("/etc/xdg/parlora/registry.ini"));
    if (wasSet)
        qputenv("XDG_CONFIG_DIRS", saved);
}

TEST_F(SettingsRegistryTest, ReadsValuesAndListsSubkeysInFileOrder) {
    // A lowercase section below 00000002 adds no second "00000002". "MgrOther" is its own child of
    // Software, and not part of Mgr.
    writeFile("[Software\\Mgr]\nDefault Mail Account=00000002\n"
              "[Software\\Mgr\\Accounts\\00000002]\nSMTP Email Address=b@example.org\n"
              "[Software\\Mgr\\Accounts\\00000001]\nAccount Name=news\n"
              "[software\\mgr\\accounts\\00000002\\Deeper]\nX=1\n"
              "[Software\\MgrOther\\Accounts\\9]\nX=1\n");
    SettingsRegistry registry(path);
    EXPECT_EQ(registry.readString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("default mail account")),
              QStringLiteral("00000002"));
    EXPECT_EQ(registry.readString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("Missing")), std::nullopt);
    EXPECT_EQ(registry.subKeyNames(QStringLiteral("\\Software\\Mgr\\Accounts")), (QStringList{"00000002", "00000001"}));
    EXPECT_EQ(registry.subKeyNames(QStringLiteral("\\Software")), (QStringList{"Mgr", "MgrOther"}));
    EXPECT_TRUE(registry.keyExists(QStringLiteral("\\SOFTWARE\\mgr\\Accounts")));
    // "Mg" is a prefix of "Mgr" but not a key: matching works on whole path parts.
    EXPECT_FALSE(registry.keyExists(QStringLiteral("\\Software\\Mg")));
}

TEST_F(SettingsRegistryTest, EmptyValueIsNotAMissingValue) {
    writeFile("[Software\\Mgr]\nDefault Mail Account=\n");
    // Written without a leading backslash, this still names the same key.
    EXPECT_EQ(
        SettingsRegistry(path).readString(QStringLiteral("Software\\Mgr"), QStringLiteral("Default Mail Account")),
        QString());
}

TEST_F(SettingsRegistryTest, MissingFileHasNoKeysAndWritesCreateNone) {
    SettingsRegistry registry(path);
    EXPECT_FALSE(registry.keyExists(QStringLiteral("\\Software")));
    EXPECT_TRUE(registry.subKeyNames(QStringLiteral("\\Software")).isEmpty());
    // Without a file no key exists, so the write fails before anything is created.
    EXPECT_FALSE(registry.writeString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsRegistryTest, WritesIntoExistingKeysOnlyAndRefusesLineBreaks) {
    writeFile("[Software\\Mgr\\Accounts\\1]\nSMTP Email Address=a@example.org\n");
    SettingsRegistry registry(path);
    // Software\Mgr has no section of its own but exists through its descendant, so the write adds
    // that section to the file.
    ASSERT_TRUE(registry.writeString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("Default Mail Account"),
                                     QStringLiteral("1")));
    EXPECT_EQ(registry.readString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("Default Mail Account")),
              QStringLiteral("1"));
    // A value with line breaks could start a new section, so it is refused and no "Evil" key
    // appears.
    EXPECT_FALSE(registry.writeString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("Default Mail Account"),
                                      QStringLiteral("1\n[Evil]\nX=1")));
    EXPECT_FALSE(registry.keyExists(QStringLiteral("Evil")));
    // Other has neither a section nor a descendant, so it does not exist.
    EXPECT_FALSE(registry.writeString(QStringLiteral("\\Software\\Other"), QStringLiteral("A"), QStringLiteral("1")));
}

TEST_F(SettingsRegistryTest, CreateKeyMakesFolderFileAndSection) {
    SettingsRegistry registry(path);
    ASSERT_TRUE(registry.createKey(QStringLiteral("\\Software\\Mgr\\Accounts\\1")));
    // A second createKey succeeds without adding a duplicate section, as the exact file bytes
    // below confirm.
    ASSERT_TRUE(registry.createKey(QStringLiteral("\\Software\\Mgr\\Accounts\\1")));
    EXPECT_EQ(readFile(), QByteArray("[Software\\Mgr\\Accounts\\1]\n"));
    EXPECT_TRUE(registry.writeString(QStringLiteral("\\Software\\Mgr\\Accounts\\1"),
                                     QStringLiteral("SMTP Email Address"), QStringLiteral("a@b.c")));
    EXPECT_EQ(registry.subKeyNames(QStringLiteral("\\Software\\Mgr\\Accounts")), QStringList{"1"});
}

TEST_F(SettingsRegistryTest, FailedWriteKeepsTheOldFile) {
    writeFile("[Software\\Mgr]\nDefault Mail Account=1\n");
    SettingsRegistry registry(path);
    // With the limit in place, the 200-character write fails, and the file keeps its old bytes
    // intact rather than being cut short.
    FileSizeLimit limit(16);
    EXPECT_FALSE(registry.writeString(QStringLiteral("\\Software\\Mgr"), QStringLiteral("Default Mail Account"),
                                      QString(200, u'x')));
    EXPECT_EQ(readFile(), QByteArray("[Software\\Mgr]\nDefault Mail Account=1\n"));
}

} // namespace
