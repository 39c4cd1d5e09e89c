/*
 * Tests IniFile, which reads and writes single keys of an INI file on disk. Each test puts raw
 * bytes into Config.ini in a TestFolder, reads or writes through a fresh IniFile, then compares
 * the file's bytes, so the checks see line endings, section order and encoding as stored. The
 * cases cover defaults for a missing file, names compared without case, kept lines, trimming, a
 * failed write, links and read-only files, and the Windows-1252 and UTF-16 readings.
 */
#include "platform/IniFile.h"
#include "support/TestFolder.h"

#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TestFolder folder{false};
    // The Config.ini of the folder, which each test creates or leaves missing as it needs.
    QString path = folder.file("Config.ini");
};

TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Position", "Top", "150"), "150");
    ASSERT_TRUE(ini.writeString("Position", "Top", "42"));
    // A new file gets a section line and the key, each ended by \n.
    EXPECT_EQ(folder.read("Config.ini"), "[Position]\nTop=42\n");
}

TEST_F(IniFileTest, NamesCompareWithoutCaseValuesExactly) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("compressor", "CODEC", ""), "GSM 6.10");
    ASSERT_TRUE(ini.writeString("COMPRESSOR", "codec", "MP3 HQ"));
    // The section line keeps its stored case while the key line takes the case of the write: the
    // matched key line is replaced whole.
    EXPECT_EQ(folder.read("Config.ini"), "[Compressor]\ncodec=MP3 HQ\n");
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAndLineEndings) {
    const QByteArray before = "; comment\r\n[PRL]\r\nVersion=1.0\r\nUserLanguage=?\r\n\r\n[Mail]\r\nNotice=1\r\n";
    folder.write("Config.ini", before);
    IniFile ini(path);
    // A key added to an existing section goes after its last key and before the blank line that
    // ends it; a new section goes at the end, after a blank line; the new lines end in \r\n like
    // the existing ones.
    ASSERT_TRUE(ini.writeString("PRL", "VersionCode", "7"));
    ASSERT_TRUE(ini.writeString("Position", "Left", "10"));
    EXPECT_EQ(folder.read("Config.ini"), "; "
                                         "comment\r\n[PRL]\r\nVersion=1.0\r\nUserLanguage=?\r\nVersionCode=7\r\n\r\n["
                                         "Mail]\r\nNotice=1\r\n\r\n[Position]\r\nLeft=10\r\n");
}

TEST_F(IniFileTest, BlanksAroundKeysAndValuesAreNotPartOfThem) {
    // The line with no = in it is passed over, and the blanks around key and value are dropped.
    folder.write("Config.ini", "[Mail]\n  Notice =  1  \nbroken line\n");
    EXPECT_EQ(IniFile(path).readString("Mail", "Notice", "0"), "1");
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole) {
    // A file size limit makes the write fail part way, as a full disk would.
    folder.write("Config.ini", "[PRL]\nVersion=1\n");
    // A 64-byte limit on the files this process writes, which the 4096-character value cannot fit
    // into.
    FileSizeLimit limit(64);
    IniFile ini(path);
    EXPECT_FALSE(ini.writeString("PRL", "Version", QString(4096, u'x')));
    // The file still holds its old bytes, so the failed write did not truncate it in place.
    EXPECT_EQ(folder.read("Config.ini"), "[PRL]\nVersion=1\n");
}

TEST_F(IniFileTest, ALinkedFileStaysALinkAndAReadOnlyOneIsLeftAlone) {
    QDir().mkpath(folder.file("shared"));
    folder.write("shared/Config.ini", "[PRL]\nVersion=1\n");
    // The link target is relative and resolves from the link's own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("shared/Config.ini"), path));
    ASSERT_TRUE(IniFile(path).writeString("Position", "Top", "42"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    // The write went through the link into the shared file.
    EXPECT_EQ(folder.read("shared/Config.ini"), "[PRL]\nVersion=1\n\n[Position]\nTop=42\n");

    QFile::setPermissions(folder.file("shared/Config.ini"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // With the target read-only the write fails, and the link is not replaced by a writable copy,
    // as the read of 42 through it shows.
    EXPECT_FALSE(IniFile(path).writeString("Position", "Top", "7"));
    EXPECT_EQ(IniFile(path).readString("Position", "Top", ""), "42");
}

TEST_F(IniFileTest, NonUtf8LinesAreReadAsWindows1252) {
    // Line A is not valid UTF-8 and reads as Windows-1252; line B is valid UTF-8 and reads as
    // UTF-8, so the choice is made line by line.
    folder.write("Config.ini", "[Misc]\nA=Espa\xf1ol \x80\nB=Espa\xc3\xb1ol\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Misc", "A", ""), QString::fromUtf8("Español €"));
    EXPECT_EQ(ini.readString("Misc", "B", ""), QString::fromUtf8("Español"));
}

// Editors on Windows offer "Unicode" (UTF-16 with a byte-order mark) as a
// way to save; such a file reads as the same text, and a write keeps every
// other line readable.
TEST_F(IniFileTest, Utf16FilesAreReadByTheirByteOrderMark) {
    const QString text =
        QString::fromUtf8("[Misc]\r\nA=Espa\u00f1ol \u20ac\r\nB=\u041f\u0440\u0438\u0432\u0435\u0442\r\n");
    // Both byte orders, each written with its mark; the trace shows the two mark bytes.
    for (const QStringEncoder::Encoding encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        folder.write("Config.ini", bytes);
        SCOPED_TRACE(bytes.left(2).toHex().toStdString());
        EXPECT_EQ(IniFile(path).readString("Misc", "A", ""), QString::fromUtf8("Espa\u00f1ol \u20ac"));
        EXPECT_EQ(IniFile(path).readString("Misc", "B", ""), QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442"));
        // After a write, the old keys still read back, so the file keeps an encoding the reader
        // recognises.
        ASSERT_TRUE(IniFile(path).writeString("Misc", "C", "3"));
        EXPECT_EQ(IniFile(path).readString("Misc", "A", ""), QString::fromUtf8("Espa\u00f1ol \u20ac"));
        EXPECT_EQ(IniFile(path).readString("Misc", "C", ""), "3");
    }
}

} // namespace
