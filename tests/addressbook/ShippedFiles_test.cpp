// The address book files shipped with the program.

#include "addressbook/storage/JPGyZIP.h"
#include "addressbook/storage/mlb2.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Built from the PARLORA_SOURCE_DIR macro, so the tests read the files under the source tree's
// data folder whatever the working directory is.
const std::string PhotoFolder = std::string(PARLORA_SOURCE_DIR) + "/data/PRL-Photo/";

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// the callers' size and equality checks then report.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ShippedFiles, TableHoldsTheThreeContactFieldsAndNoRows) {
    TMlb2 table;
    // On a failed load the engine's LastErrorText is streamed into the failure message.
    ASSERT_TRUE(table.LoadFromMLB(PhotoFolder + "ADataBase.mlb")) << table.LastErrorText;
    ASSERT_EQ(table.FieldCount(), 3);
    const char* names[] = {"Foto", "Name", "Email"};
    // Field positions start at 1, so position k is checked against names[k - 1].
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(table.GetFieldName(k), names[k - 1]);
        EXPECT_EQ(table.GetFieldType(k), "STRING");
    }
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.CurrentRow(), 0);
}

TEST(ShippedFiles, PicturesAreJpegFiles) {
    for (const char* name : {"empty.jpg", "AddPhoto.jpg"}) {
        const std::string bytes = ReadFile(PhotoFolder + name);
        // The size floor also keeps substr(size - 2) in range for the trailer check below.
        ASSERT_GT(bytes.size(), 100u) << name;
        // The JPEG start-of-image marker FF D8 followed by the FF that opens the next segment; the
        // next check looks for the end-of-image marker FF D9 as the last two bytes.
        EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << name;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << name;
    }
}

TEST(ShippedFiles, ShippedBookBacksUpAndRestores) {
    TempDir dir;
    const std::vector<std::string> files = {PhotoFolder + "ADataBase.mlb", PhotoFolder + "empty.jpg",
                                            PhotoFolder + "AddPhoto.jpg"};
    ASSERT_TRUE(PackFiles(files, dir.path("BackUp.plo")));
    ASSERT_TRUE(UnpackFiles(dir.path("BackUp.plo"), dir.path("")));
    for (const auto& path : files) {
        // Each unpacked file is expected under its bare name at the top of the folder, and its
        // bytes must equal the shipped file's.
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_TRUE(dir.read(name) == ReadFile(path)) << name;
    }
}

} // namespace
