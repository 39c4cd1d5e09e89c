// The photo store: photo sizes and names, every picture format the user may
// pick, the "Foto" values of tables made elsewhere, the neutral picture,
// and the removal of a contact (table first, photo after).

#include "addressbook/ContactText.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/storage/mlbc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// A fixed time, so the photo names built from it can be written out in full in the expectations.
const QDateTime kNow(QDate(2023, 3, 14), QTime(15, 30, 5));

// Encodes a single-colour picture in memory. withAlpha uses fully transparent red, to show that a
// picture with alpha still becomes a JPEG.
QByteArray PictureBytes(const QSize& size, const char* format, bool withAlpha = false) {
    QImage picture(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(withAlpha ? QColor(255, 0, 0, 0) : QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// EXIF orientation 6: the camera was turned, the picture is shown a quarter
// turn clockwise.
const unsigned char kExifTurnedClockwise[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0,
                                              0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,    0, 0, 0, 0, 0, 0, 0};

// Writes a phone-camera-sized JPEG a band of rows at a time: a picture this
// large cannot be held whole, neither by QImage nor by the test.
bool WriteLargeJpeg(const QString& path, const QSize& size, bool turned) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, out);
    // Three RGB samples per pixel at quality 50. The settings must be made before
    // jpeg_start_compress.
    jpeg.image_width = JDIMENSION(size.width());
    jpeg.image_height = JDIMENSION(size.height());
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 50, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    if (turned)
        jpeg_write_marker(&jpeg, JPEG_APP0 + 1, kExifTurnedClockwise, sizeof kExifTurnedClockwise);
    // Only 16 rows are held at a time, and the same buffer is reused for each band.
    constexpr int kBand = 16;
    std::vector<JSAMPLE> band(size_t(size.width()) * 3 * kBand);
    while (int(jpeg.next_scanline) < size.height()) {
        const int first = int(jpeg.next_scanline);
        const int rows = std::min(kBand, size.height() - first);
        std::vector<JSAMPROW> pointers(rows);
        for (int r = 0; r < rows; ++r) {
            JSAMPLE* row = band.data() + size_t(r) * size.width() * 3;
            for (int x = 0; x < size.width(); ++x) {
                // Red rises from 0 on the left to almost 255 on the right; at width 8000, x=7999
                // gives 254. Green rises from top to bottom and blue is fixed, so red alone shows
                // which way the photo ends up.
                row[x * 3] = JSAMPLE(x * 255 / size.width());
                row[x * 3 + 1] = JSAMPLE((first + r) * 255 / size.height());
                row[x * 3 + 2] = 128;
            }
            pointers[r] = row;
        }
        jpeg_write_scanlines(&jpeg, pointers.data(), JDIMENSION(rows));
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // Returns false when the file cannot be opened or closed.
    return std::fclose(out) == 0;
}

// Every test gets its own temporary folder. SetUp creates PRL-Photo inside it, and folder() ends
// with a slash so names can be appended directly.
class PhotoStoreTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.path() + QStringLiteral("/PRL-Photo/"); }
    PhotoStore store() const { return PhotoStore(folder()); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }

    // ASSERT cannot be used in a function that returns a value, so a failed open is only recorded
    // with EXPECT.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = dir_.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray read(const QString& path) const {
        QFile file(path);
        // A missing file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every entry of the photo folder, hidden ones included.
    QStringList entries() const {
        // System files are listed too, so nothing the store leaves behind can escape the count.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // A table of contacts (photo, name) saved as the address book's file.
    void writeTable(const QList<QPair<QString, QString>>& contacts) const {
        TMlb2 table;
        table.TableName = "ADataBase";
        for (const char* field : {"Foto", "Name", "Email"})
            table.AddField(field);
        // An 8x8 JPEG is written only for a name that PathOf does not already find. "shared.JPG"
        // after "Shared.jpg" therefore creates no second file.
        for (const auto& [photo, name] : contacts) {
            table.AddRow();
            table.SetField("Foto", CellBytes(photo));
            table.SetField("Name", CellBytes(name));
            table.SetField("Email", "a@example.org");
            QFile file(folder() + photo);
            if (!photo.isEmpty() && !QFile::exists(store().PathOf(photo))) {
                file.open(QIODevice::WriteOnly);
                file.write(PictureBytes(QSize(8, 8), "JPG"));
            }
        }
        // Saved as the store's own table file, so PhotoStore and TMlbc read it back from the same
        // place.
        ASSERT_TRUE(table.SaveToMLB(store().TablePath().toStdString()));
    }

    QTemporaryDir dir_;
};

// The longer side becomes 400 and the other keeps the aspect, rounded and never below 1. 999x500
// gives 400x200 (200.2), 401x3 gives 400x3 (2.99), and 1000x1 keeps height 1 (0.4). Pictures
// within 400 keep their size.
TEST(PhotoSize, FitsWithin400KeepingTheAspect) {
    struct Case {
        QSize picture, stored;
    };
    for (const Case& c : {Case{{1600, 1200}, {400, 300}}, Case{{1200, 1600}, {300, 400}}, Case{{300, 200}, {300, 200}},
                          Case{{400, 400}, {400, 400}}, Case{{800, 800}, {400, 400}}, Case{{401, 3}, {400, 3}},
                          Case{{1000, 1}, {400, 1}}, Case{{999, 500}, {400, 200}}})
        EXPECT_EQ(PhotoStore::PhotoSizeFor(c.picture), c.stored) << c.picture.width() << "x" << c.picture.height();
}

// Each case must add exactly one entry, the returned name, and it must be a JPEG of the expected
// size. The content decides the format: PNG bytes named .jpg and a file with no extension are both
// read. 500x100 gives 400x80.
TEST_F(PhotoStoreTest, EveryPictureFormatBecomesOneJpegAndNothingElse) {
    struct Case {
        const char* file;
        QByteArray bytes;
        QSize stored;
    };
    const Case cases[] = {
        {"big.bmp", PictureBytes({1600, 1200}, "BMP"), {400, 300}},
        {"big.jpg", PictureBytes({1600, 1200}, "JPG"), {400, 300}},
        {"BIG.JPG", PictureBytes({1200, 1600}, "JPG"), {300, 400}},
        {"small.png", PictureBytes({300, 200}, "PNG", true), {300, 200}},
        {"png-named.jpg", PictureBytes({500, 100}, "PNG"), {400, 80}},
        {"no-extension", PictureBytes({20, 10}, "BMP"), {20, 10}},
    };
    for (const Case& c : cases) {
        const QStringList before = entries();
        // The source file lies in the temporary folder's root, so it never counts as a photo
        // folder entry.
        const PhotoStore::Made made = store().MakePhoto(write(QString::fromLatin1(c.file), c.bytes), kNow);
        ASSERT_TRUE(made.ok()) << c.file << ": " << made.error.toStdString();
        QStringList added = entries();
        for (const QString& old : before)
            added.removeOne(old);
        ASSERT_EQ(added, QStringList{made.name}) << c.file << ": exactly one new file, no .bmp, no leftovers";
        QImageReader reader(folder() + made.name);
        EXPECT_EQ(reader.format(), "jpeg") << c.file;
        EXPECT_EQ(reader.size(), c.stored) << c.file;
    }
}

// 48 and 50 megapixel phone photos are past the toolkit's allocation limit
// when decoded whole; the photo is read at its stored size instead.
TEST_F(PhotoStoreTest, PhoneCameraPhotosBeyondTheDecodingLimitBecomePhotos) {
    struct Case {
        const char* file;
        QSize picture;
        bool turned;
        QSize stored;
    };
    const Case cases[] = {
        {"48mp.jpg", {8000, 6000}, false, {400, 300}},
        {"50mp-turned.jpg", {8160, 6120}, true, {300, 400}},
    };
    for (const Case& c : cases) {
        const QString path = dir_.path() + u'/' + QString::fromLatin1(c.file);
        ASSERT_TRUE(WriteLargeJpeg(path, c.picture, c.turned)) << c.file;
        const PhotoStore::Made made = store().MakePhoto(path, kNow);
        ASSERT_TRUE(made.ok()) << c.file << ": " << made.error.toStdString();
        const QImage photo(folder() + made.name);
        EXPECT_EQ(photo.size(), c.stored) << c.file;
        // The gradient runs dark to light left to right as the camera saw
        // it; turned, it runs top to bottom.
        const QPoint darkEnd = c.turned ? QPoint(photo.width() / 2, 2) : QPoint(2, photo.height() / 2);
        const QPoint lightEnd =
            c.turned ? QPoint(photo.width() / 2, photo.height() - 3) : QPoint(photo.width() - 3, photo.height() / 2);
        EXPECT_LT(qRed(photo.pixel(darkEnd)), 30) << c.file;
        EXPECT_GT(qRed(photo.pixel(lightEnd)), 225) << c.file;
        // Removed so that each case starts from the same folder.
        QFile::remove(folder() + made.name);
    }
}

// Names are built from kNow's day, month, two-digit year and time. A file spelt in other case
// holds suffix _2, so the next two photos of the same second get _3 and _4. The first photo is
// never overwritten, and CopyAsPhoto copies the bytes unchanged.
TEST_F(PhotoStoreTest, PhotosOfOneSecondGetFreeNamesAndNeverOverwrite) {
    const QString first = write("a.bmp", PictureBytes({10, 10}, "BMP"));
    const PhotoStore::Made one = store().MakePhoto(first, kNow);
    ASSERT_EQ(one.name, "Photo140323153005.jpg");
    const QByteArray oneBytes = read(folder() + one.name);

    // Names compare without case: a photo spelt otherwise holds the name too.
    QFile::copy(folder() + one.name, folder() + "photo140323153005_2.JPG");
    const PhotoStore::Made two = store().MakePhoto(write("b.bmp", PictureBytes({20, 20}, "BMP")), kNow);
    const PhotoStore::Made three = store().CopyAsPhoto(first, kNow);
    EXPECT_EQ(two.name, "Photo140323153005_3.jpg");
    EXPECT_EQ(three.name, "Photo140323153005_4.jpg");
    EXPECT_EQ(read(folder() + one.name), oneBytes);
    EXPECT_EQ(QImageReader(folder() + two.name).size(), QSize(20, 20));
    EXPECT_EQ(read(folder() + three.name), read(first));
}

TEST_F(PhotoStoreTest, AFileThatIsNoPictureMakesNoPhoto) {
    // Text, empty bytes and a JPEG cut after 40 bytes all fail. The error names the file, and no
    // partial output is left behind.
    for (const QByteArray& bytes : {QByteArray("just text"), QByteArray(), PictureBytes({50, 50}, "JPG").left(40)}) {
        const PhotoStore::Made made = store().MakePhoto(write("broken.jpg", bytes), kNow);
        EXPECT_FALSE(made.ok());
        EXPECT_TRUE(made.error.contains("broken.jpg")) << made.error.toStdString();
        EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    }
    EXPECT_FALSE(store().CopyAsPhoto(dir_.path() + "/missing.jpg", kNow).ok());
    EXPECT_TRUE(entries().isEmpty());
}

// A Foto value is reduced to its last component, whether separated by '/', '\\' or a drive colon,
// and looked up in the photo folder without regard to case. A match returns the file's real
// spelling. An empty value, "..", or a value whose last component is "." gives an empty path.
TEST_F(PhotoStoreTest, FotoValuesNameAFileOfThePhotoFolderByTheirLastComponent) {
    write("PRL-Photo/Photo1.jpg", "x");
    struct Case {
        const char* value;
        QString path;
    };
    for (const Case& c : {Case{"Photo1.jpg", folder() + "Photo1.jpg"}, Case{"PHOTO1.JPG", folder() + "Photo1.jpg"},
                          Case{"C:\\Parlora\\PRL-Photo\\photo1.jpg", folder() + "Photo1.jpg"},
                          Case{"../../etc/passwd", folder() + "passwd"}, Case{"D:passwd", folder() + "passwd"},
                          Case{"", QString()}, Case{"..", QString()}, Case{"a/.", QString()}})
        EXPECT_EQ(store().PathOf(QString::fromLatin1(c.value)), c.path) << c.value;
}

// A missing, unreadable, empty or ".." value gives exactly NeutralPicture of the tile size. The
// lookup ignores case, and a 240x120 photo fits the 120x120 tile as 120x60.
TEST_F(PhotoStoreTest, APhotoThatCannotBeShownGivesTheNeutralPicture) {
    write("PRL-Photo/Good.jpg", PictureBytes({240, 120}, "JPG"));
    write("PRL-Photo/Broken.jpg", "not a picture");
    const QSize tile(120, 120);
    const QImage neutral = PhotoStore::NeutralPicture(tile);
    for (const char* value : {"Missing.jpg", "broken.JPG", "", ".."})
        EXPECT_EQ(store().TilePicture(QString::fromLatin1(value), tile), neutral) << value;
    const QImage good = store().TilePicture("good.jpg", tile);
    EXPECT_EQ(good.size(), QSize(120, 60));
    EXPECT_NE(good, neutral);
}

// Row 2 goes from the file and its photo is deleted. The neighbouring photo stays, and Cid moves
// up to row 2.
TEST_F(PhotoStoreTest, RemovingAContactSavesTheTableBeforeItDeletesThePhoto) {
    writeTable({{"Photo1.jpg", "Ann"}, {"Photo2.jpg", "Bob"}, {"Photo3.jpg", "Cid"}});
    TMlbc table;
    table.SetFileName(store().TablePath().toStdString());
    const PhotoStore::Removal removal = store().RemoveContact(table, 2);
    EXPECT_TRUE(removal.saved) << removal.error.toStdString();
    EXPECT_FALSE(QFile::exists(folder() + "Photo2.jpg"));
    EXPECT_TRUE(QFile::exists(folder() + "Photo1.jpg"));
    TMlbc reread;
    reread.SetFileName(store().TablePath().toStdString());
    ASSERT_EQ(reread.RowCount(), 2);
    reread.MoveToRow(2);
    EXPECT_EQ(reread.GetField("Name"), "Cid");
}

TEST_F(PhotoStoreTest, AFailedSaveKeepsTheRowAndItsPhoto) {
    writeTable({{"Photo1.jpg", "Ann"}, {"Photo2.jpg", "Bob"}});
    TMlbc table;
    table.SetFileName(store().TablePath().toStdString());
    // A file without write permission is refused (even for root).
    ASSERT_EQ(::chmod(QFile::encodeName(store().TablePath()).constData(), 0444), 0);
    const PhotoStore::Removal removal = store().RemoveContact(table, 1);
    // With the save refused, the photo is kept, and the table object is reloaded to the file's two
    // rows.
    EXPECT_FALSE(removal.saved);
    EXPECT_FALSE(removal.error.isEmpty());
    EXPECT_TRUE(QFile::exists(folder() + "Photo1.jpg"));
    ASSERT_EQ(table.RowCount(), 2) << "the window shows what the file holds";
    table.MoveToRow(1);
    EXPECT_EQ(table.GetField("Name"), "Ann");
}

// Removing row 1 three times: Ann's file stays while "shared.JPG" still names it and goes with
// that second row. AddPhoto.jpg stays after Bob's row is removed. Cid's row and empty.jpg are left
// untouched.
TEST_F(PhotoStoreTest, APhotoStillNamedByAnotherRowOrShippedStays) {
    writeTable({{"Shared.jpg", "Ann"}, {"shared.JPG", "Ann again"}, {"AddPhoto.jpg", "Bob"}, {"../empty.jpg", "Cid"}});
    write("PRL-Photo/empty.jpg", "e");
    TMlbc table;
    table.SetFileName(store().TablePath().toStdString());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(store().RemoveContact(table, 1).saved);
    EXPECT_TRUE(QFile::exists(folder() + "AddPhoto.jpg"));
    EXPECT_TRUE(QFile::exists(folder() + "empty.jpg"));
    // The second row named the same file: it went with the last of them.
    EXPECT_FALSE(QFile::exists(folder() + "Shared.jpg"));
    EXPECT_EQ(table.RowCount(), 1);
}

// Each case gives the exact bytes the table stores. These equal the input's UTF-8 bytes in some
// cases and differ in others, and CellText must give back the original text either way.
TEST(ContactText, NamesInAnyScriptSurviveTheTable) {
    struct Case {
        QString text;
        std::string stored;
    };
    for (const Case& c :
         {Case{"Ann", "Ann"}, Case{QString::fromUtf8("Jos\xC3\xA9 \xE2\x82\xAC"), "Jos\xE9 \x80"},
          Case{QString::fromUtf8("\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"), "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"},
          Case{QString::fromUtf8("\xC3\x83\xC2\xA9"), "\xC3\x83\xC2\xA9"}, Case{" ", " "}}) {
        EXPECT_EQ(CellBytes(c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(CellText(CellBytes(c.text)), c.text) << c.text.toStdString();
    }
}

} // namespace
