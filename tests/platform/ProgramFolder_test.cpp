/*
 * Tests how files in the program folder are found, listed, removed and set up. resolve maps a
 * relative name onto an existing file regardless of case, with backslashes treated as folder
 * separators, and falls back to the given spelling for parts that do not exist. matching applies
 * wildcards the same way, and removeFile succeeds on missing files. init picks the executable's
 * folder when it can write there, and otherwise a per-user folder under XDG_DATA_HOME. seed and
 * bringUpToShipped copy shipped files into the folder without replacing any the user already has.
 */
#include "platform/ProgramFolder.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    // The resolve tests compare against folder.file(...), so they depend on resolve working inside
    // this TestFolder's folder.
    TestFolder folder{false};
};

TEST_F(ProgramFolderTest, NamesResolveWithoutCaseAndBackslashesAreFolders) {
    folder.write("Temp1.wav", "a");
    folder.write("PRL-Photo/ADataBase.mlb", "b");
    EXPECT_EQ(ProgramFolder::resolve("temp1.wav"), folder.file("Temp1.wav"));
    EXPECT_EQ(ProgramFolder::resolve("TEMP1.WAV"), folder.file("Temp1.wav"));
    // Each path part is matched on its own: "prl-photo" finds the folder "PRL-Photo" and
    // "adatabase.MLB" finds "ADataBase.mlb" inside it.
    EXPECT_EQ(ProgramFolder::resolve("prl-photo\\adatabase.MLB"), folder.file("PRL-Photo/ADataBase.mlb"));
    // A name that does not exist keeps the case given, also below a folder that does.
    EXPECT_EQ(ProgramFolder::resolve("Temp2.wav"), folder.file("Temp2.wav"));
    // The existing folder takes its spelling on disk, while the new file keeps "New.jpg" as given.
    EXPECT_EQ(ProgramFolder::resolve("prl-photo/New.jpg"), folder.file("PRL-Photo/New.jpg"));
}

// On a case-sensitive file system both spellings can exist at once, and each exact spelling must
// resolve to its own file rather than the first one matched without case.
TEST_F(ProgramFolderTest, ExactSpellingWinsWhenBothExist) {
    folder.write("temp2.mp3", "old");
    folder.write("Temp2.mp3", "new");
    EXPECT_EQ(ProgramFolder::resolve("Temp2.mp3"), folder.file("Temp2.mp3"));
    EXPECT_EQ(ProgramFolder::resolve("temp2.mp3"), folder.file("temp2.mp3"));
}

TEST_F(ProgramFolderTest, WildcardsMatchWithoutCase) {
    for (const char* name : {"PLO_1.wav", "plo_2.WAV", "xPLO_3.wav", "PLO_4.wav.txt", "a.mp3", "B.MP3"})
        folder.write(name, "x");
    auto names = [](const QStringList& files) {
        QStringList out;
        for (const QString& f : files)
            out << QFileInfo(f).fileName();
        return out;
    };
    // "xPLO_3.wav" and "PLO_4.wav.txt" are left out because the pattern must match the whole name.
    EXPECT_EQ(names(ProgramFolder::matching("PLO*.wav")), QStringList({"PLO_1.wav", "plo_2.WAV"}));
    // The expected order puts "B.MP3" before "a.mp3", as a case-sensitive byte order does.
    EXPECT_EQ(names(ProgramFolder::matching("*.mp3")), QStringList({"B.MP3", "a.mp3"}));
}

TEST_F(ProgramFolderTest, RemoveFileIgnoresMissingFiles) {
    folder.write("Temp1.wav", "x");
    EXPECT_TRUE(ProgramFolder::removeFile("temp1.WAV"));
    EXPECT_FALSE(QFile::exists(folder.file("Temp1.wav")));
    // The file is already gone, yet removal still reports success.
    EXPECT_TRUE(ProgramFolder::removeFile("Temp1.wav"));
}

TEST(ProgramFolderInit, WritableExecutableFolderIsTheProgramFolder) {
    QTemporaryDir exe;
    // The result is absolute and ends with "/", so callers can append file names directly.
    EXPECT_EQ(ProgramFolder::init(exe.path()), QDir(exe.path()).absolutePath() + "/");
}

TEST(ProgramFolderInit, UnwritableExecutableFolderFallsBackToASeededUserFolder) {
    QTemporaryDir dataHome;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    // Not even root can create files in /proc.
    const QString chosen = ProgramFolder::init("/proc/self");
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(chosen, dataHome.path() + "/parlora/");
    EXPECT_TRUE(QFileInfo(chosen).isDir());
}

// The prefix mimics an installed tree with bin next to share: the shipped files are looked up
// there, and the user folder is chosen even though bin is writable.
TEST(ProgramFolderInit, InstalledProgramUsesASeededUserFolderEvenWhenItCouldWriteBesideItself) {
    QTemporaryDir prefix, dataHome;
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("share/parlora/Languages")));
    for (const char* name : {"share/parlora/Config.ini", "share/parlora/Languages/English.ini"}) {
        QFile f(prefix.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PRL]\n");
    }
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const QString chosen = ProgramFolder::init(prefix.filePath("bin"));
    // Filled only once the program holds the folder.
    EXPECT_FALSE(QFileInfo::exists(chosen + "Config.ini"));
    // The chosen folder is filled only by this call. It runs before XDG_DATA_HOME is restored.
    ProgramFolder::bringUpToShipped();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(chosen, dataHome.path() + "/parlora/");
    EXPECT_TRUE(QFileInfo::exists(chosen + "Config.ini"));
    EXPECT_TRUE(QFileInfo::exists(chosen + "Languages/English.ini"));
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/Config.ini")));
}

// The file named like the executable is not copied, and an existing user file keeps its content.
TEST(ProgramFolderSeed, CopiesOnlyShippedFilesAndNeverOverwrites) {
    QTemporaryDir shipped, user;
    auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(shipped.filePath("Config.ini"), "[PRL]\nUserLanguage=?\n");
    write(shipped.filePath("00.Wav"), "wave");
    write(shipped.filePath("Languages/English.ini"), "[Misc]\n");
    write(shipped.filePath("PRL-Photo/ADataBase.mlb"), "shipped");
    write(shipped.filePath("parlora"), "the executable");
    write(user.filePath("PRL-Photo/ADataBase.mlb"), "the user's contacts");

    EXPECT_TRUE(ProgramFolder::seed(shipped.path(), user.path()));
    EXPECT_TRUE(QFile::exists(user.filePath("Config.ini")));
    EXPECT_TRUE(QFile::exists(user.filePath("00.Wav")));
    EXPECT_TRUE(QFile::exists(user.filePath("Languages/English.ini")));
    EXPECT_FALSE(QFile::exists(user.filePath("parlora")));
    QFile contacts(user.filePath("PRL-Photo/ADataBase.mlb"));
    ASSERT_TRUE(contacts.open(QIODevice::ReadOnly));
    EXPECT_EQ(contacts.readAll(), "the user's contacts");
}

} // namespace
