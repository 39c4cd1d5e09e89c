// Adding and changing contacts without the windows: what is checked, what
// the table and the photo folder hold afterwards, and that a failure loses
// neither the table, a photo, nor the contact being edited.

#include "addressbook/ContactEditing.h"
#include "addressbook/ContactText.h"
#include "addressbook/storage/mlbc.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One table row as its three raw fields (photo file name, name, address); the defaulted == lets a
// whole table be compared against an expected vector in a single EXPECT_EQ.
struct Contact {
    std::string foto, name, mail;
    bool operator==(const Contact&) const = default;
};

// Each test gets a fresh TestFolder. table_ plays the address book window's own open table.
// photos() builds a new PhotoStore on every call, so no store state carries from one step to the
// next.
class ContactEditingTest : public ::testing::Test {
protected:
    PhotoStore photos() const { return PhotoStore(folder_.file("PRL-Photo")); }
    QString photoPath(const QString& name) const { return folder_.file("PRL-Photo/" + name); }
    // The table path comes from the store, so the tests and ContactEditing always name the same
    // file.
    std::string tablePath() const { return photos().TablePath().toStdString(); }

    // Loads the table the way the address book window does when it opens.
    void openTable() { table_.SetFileName(tablePath()); }

    // Reads through a TMlbc of its own, so it shows what the file holds and not what table_
    // remembers. Rows are numbered from 1, hence 1..RowCount inclusive.
    std::vector<Contact> onDisk() const {
        TMlbc table;
        table.SetFileName(tablePath());
        std::vector<Contact> contacts;
        for (int row = 1; row <= table.RowCount(); ++row) {
            table.MoveToRow(row);
            contacts.push_back({table.GetField("Foto"), table.GetField("Name"), table.GetField("EMail")});
        }
        return contacts;
    }
    // Hidden files are listed too, so any hidden file left behind still changes the listing.
    // Sorting by name lets two listings compare entry by entry.
    QStringList photoFolder() const {
        return QDir(folder_.file("PRL-Photo")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Writes a solid picture into the test folder's root and not into PRL-Photo, so the store's
    // output is the only thing that lands in the photo folder.
    QString picture(const QString& name, const QSize& size, const char* format = "BMP") const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = folder_.file(name);
        image.save(path, format);
        return path;
    }
    // The default picture in the photo folder. A contact added without a pick is given a copy of
    // it.
    QString addPhoto() const { return photoPath("AddPhoto.jpg"); }

    // Two contacts with photos of their own.
    void twoContacts() {
        openTable();
        ContactEditing editing(table_, photos());
        // ASSERT in a void helper returns only from the helper, and the calling test goes on after
        // a failure here.
        ASSERT_TRUE(editing.Add("Ann", "ann@example.org", picture("ann.bmp", {10, 10}), addPhoto()).ok());
        ASSERT_TRUE(editing.Add("Bob", "bob@example.org", picture("bob.bmp", {20, 20}), addPhoto()).ok());
    }

    // Begins changing a contact as the window does; the name of its photo.
    QString beginModify(ContactEditing& editing, int row) {
        // row is 1-based, so row 1 is element 0. The photo name is read from the file before
        // table_ is moved.
        const QString photo = QString::fromStdString(onDisk().at(row - 1).foto);
        // table_ is positioned on the row before BeginModify, in the same order the window uses.
        table_.MoveToRow(row);
        editing.BeginModify(row, photoPath(photo));
        return photo;
    }

    TestFolder folder_;
    TMlbc table_;
};

// Only an empty name or an empty address is refused. A blank name and an address without '@' are
// accepted. A refused add must not leave a file in the photo folder.
TEST_F(ContactEditingTest, AddChecksTheNameAndAddressOnly) {
    struct Case {
        QString name, mail;
        ContactEditing::Problem problem;
    };
    openTable();
    ContactEditing editing(table_, photos());
    using P = ContactEditing::Problem;
    // Both fields empty reports NoName, so the name is checked before the address.
    for (const Case& c : {Case{"", "a@example.org", P::NoName}, Case{"", "", P::NoName}, Case{"Ann", "", P::NoMail},
                          Case{" ", "not an address", P::None}, Case{"Ann ", " ann@example.org ", P::None}}) {
        const QStringList before = photoFolder();
        // An empty picked path means no pick. Each accepted add then copies the default picture.
        EXPECT_EQ(editing.Add(c.name, c.mail, {}, addPhoto()).problem, c.problem) << c.name.toStdString();
        if (c.problem != P::None) {
            EXPECT_EQ(photoFolder(), before) << "nothing made for a refused contact";
        }
    }
    // Only the two accepted cases reach the file, in the order they were added.
    const std::vector<Contact> contacts = onDisk();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].name, " ");
    EXPECT_EQ(contacts[1].name, "Ann ");
    EXPECT_EQ(contacts[1].mail, " ann@example.org ") << "stored as typed";
}

// Each contact gets its own file whose name starts with "Photo" and whose bytes equal
// AddPhoto.jpg. Two adds in quick succession must still get different names.
TEST_F(ContactEditingTest, AContactWithoutAPickedPictureGetsItsOwnCopyOfTheDefault) {
    openTable();
    ContactEditing editing(table_, photos());
    ASSERT_TRUE(editing.Add("Ann", "ann@example.org", {}, addPhoto()).ok());
    ASSERT_TRUE(editing.Add("Bob", "bob@example.org", {}, addPhoto()).ok());
    const std::vector<Contact> contacts = onDisk();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_NE(contacts[0].foto, contacts[1].foto) << "two contacts never share a photo";
    for (const Contact& contact : contacts) {
        EXPECT_TRUE(QString::fromStdString(contact.foto).startsWith("Photo")) << contact.foto;
        EXPECT_EQ(folder_.read("PRL-Photo/" + QString::fromStdString(contact.foto)),
                  folder_.read("PRL-Photo/AddPhoto.jpg"));
    }
    // table_ was handed to ContactEditing, so Add must update it as well as the file.
    EXPECT_EQ(table_.RowCount(), 2) << "the window's table holds what was saved";
}

// 1600x1200 is scaled by a quarter to 400x300. 300x200 is already within 400 and keeps its size.
// The picked .bmp is read but never copied into the photo folder.
TEST_F(ContactEditingTest, APickedPictureIsStoredAsAJpegOfAtMost400) {
    openTable();
    ContactEditing editing(table_, photos());
    ASSERT_TRUE(editing.Add("Ann", "a@example.org", picture("big.bmp", {1600, 1200}), addPhoto()).ok());
    ASSERT_TRUE(editing.Add("Bob", "b@example.org", picture("small.jpg", {300, 200}, "JPG"), addPhoto()).ok());
    const std::vector<Contact> contacts = onDisk();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(QImageReader(photoPath(QString::fromStdString(contacts[0].foto))).size(), QSize(400, 300));
    EXPECT_EQ(QImageReader(photoPath(QString::fromStdString(contacts[1].foto))).size(), QSize(300, 200));
    EXPECT_TRUE(photoFolder().filter(".bmp", Qt::CaseInsensitive).isEmpty());
}

// Deleting row 1 from table_ alone leaves it one row behind the file (one row against two). Add
// must read the file again, so the result is Ann, Bob, Cid, and Ann is not lost.
TEST_F(ContactEditingTest, AddReadsTheTableAnewAndAppends) {
    twoContacts();
    // The window's copy went stale (another add, a restore): the file counts.
    table_.Engine().DeleteRow(1);
    ContactEditing editing(table_, photos());
    ASSERT_TRUE(editing.Add("Cid", "cid@example.org", {}, addPhoto()).ok());
    const std::vector<Contact> contacts = onDisk();
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].name, "Ann");
    EXPECT_EQ(contacts[2].name, "Cid");
}

// One parameter of FailedAddTest. breakIt runs after the two contacts and the pick exist, so it
// can spoil either the pick or the table.
struct AddFailure {
    const char* what;
    void (*breakIt)(const TestFolder& folder); // what goes wrong
    bool picked;                               // a picture was picked
    ContactEditing::Problem problem;
};

// Lets gtest print a parameter by its what text instead of its raw bytes.
void PrintTo(const AddFailure& failure, std::ostream* out) { *out << failure.what; }

class FailedAddTest : public ContactEditingTest, public ::testing::WithParamInterface<AddFailure> {};

// The table bytes and the photo listing are taken after the damage. Add must report the expected
// problem with a non-empty detail and leave both exactly as they were.
TEST_P(FailedAddTest, LeavesTheTableAndNoPhotoBehind) {
    twoContacts();
    // When picked is false no picture file is created, and Add falls back to copying the default
    // picture.
    const QString picked = GetParam().picked ? picture("pick.bmp", {5, 5}) : QString();
    GetParam().breakIt(folder_);
    const QByteArray tableBefore = folder_.read("PRL-Photo/ADataBase.mlb");
    const QStringList photosBefore = photoFolder();
    ContactEditing editing(table_, photos());
    const ContactEditing::Outcome outcome = editing.Add("Cid", "cid@example.org", picked, addPhoto());
    EXPECT_EQ(outcome.problem, GetParam().problem);
    EXPECT_FALSE(outcome.detail.isEmpty());
    EXPECT_EQ(folder_.read("PRL-Photo/ADataBase.mlb"), tableBefore);
    EXPECT_EQ(photoFolder(), photosBefore);
}

// Overwriting pick.bmp with text fails at PhotoNotMade. A read-only table (0444) and a table
// overwritten with junk both fail at NotSaved. The junk case has a pick, so any photo made for it
// must be gone again. The last lambda names each instance by its what text.
INSTANTIATE_TEST_SUITE_P(
    EveryFailure, FailedAddTest,
    ::testing::Values(AddFailure{"PictureNotReadable", [](const TestFolder& f) { f.write("pick.bmp", "no picture"); },
                                 true, ContactEditing::Problem::PhotoNotMade},
                      AddFailure{"TableNotWritable",
                                 [](const TestFolder& f) {
                                     ::chmod(QFile::encodeName(f.file("PRL-Photo/ADataBase.mlb")).constData(), 0444);
                                 },
                                 false, ContactEditing::Problem::NotSaved},
                      AddFailure{"TableDamaged",
                                 [](const TestFolder& f) { f.write("PRL-Photo/ADataBase.mlb", "MLB damaged"); }, true,
                                 ContactEditing::Problem::NotSaved}),
    [](const ::testing::TestParamInfo<AddFailure>& info) { return std::string(info.param.what); });

// Both files are removed before the table is opened. The row is still written, with an empty Foto,
// and the outcome names the missing default picture.
TEST_F(ContactEditingTest, AMissingTableStartsANewOneAndAMissingDefaultPictureStillAddsTheContact) {
    QFile::remove(photos().TablePath());
    QFile::remove(addPhoto());
    openTable();
    ContactEditing editing(table_, photos());
    const ContactEditing::Outcome outcome = editing.Add("Ann", "ann@example.org", {}, addPhoto());
    EXPECT_EQ(outcome.problem, ContactEditing::Problem::PhotoNotCopied);
    EXPECT_TRUE(outcome.detail.contains("AddPhoto.jpg")) << outcome.detail.toStdString();
    EXPECT_EQ(onDisk(), (std::vector<Contact>{{"", "Ann", "ann@example.org"}}));
}

// A second pick deletes the first pick's file at once. Ann's old photo is deleted only after
// Modify has saved. Modify accepts an empty name, unlike Add. Row 2 must come through byte for
// byte.
TEST_F(ContactEditingTest, ModifyWritesTheRowAndTheOldPhotoGoesOnlyAfterTheSave) {
    twoContacts();
    const std::vector<Contact> before = onDisk();
    ContactEditing editing(table_, photos());
    const QString annPhoto = beginModify(editing, 1);
    ASSERT_TRUE(editing.PickPhoto(picture("first.bmp", {30, 30})).ok());
    // ShownPhoto is a full path; its file name is the form the Foto field stores.
    const QString firstPick = QFileInfo(editing.ShownPhoto()).fileName();
    ASSERT_TRUE(editing.PickPhoto(picture("second.bmp", {40, 40})).ok());
    const QString secondPick = QFileInfo(editing.ShownPhoto()).fileName();
    EXPECT_FALSE(QFile::exists(photoPath(firstPick))) << "a pick given up goes at once";
    EXPECT_TRUE(QFile::exists(photoPath(annPhoto))) << "the old photo stays while the edit can be cancelled";
    EXPECT_EQ(editing.Modify("", "new@example.org").problem, ContactEditing::Problem::None) << "the name may be empty";
    EXPECT_FALSE(QFile::exists(photoPath(annPhoto)));
    EXPECT_EQ(onDisk(), (std::vector<Contact>{{secondPick.toStdString(), "", "new@example.org"}, before[1]}));
}

// A refused Modify and a failed pick both leave the edit open with the last good pick.
// CancelModify then deletes that pick and keeps Bob's photo and the file unchanged.
TEST_F(ContactEditingTest, ModifyNeedsAnAddressAndCancelKeepsEverything) {
    twoContacts();
    const std::vector<Contact> before = onDisk();
    ContactEditing editing(table_, photos());
    const QString bobPhoto = beginModify(editing, 2);
    ASSERT_TRUE(editing.PickPhoto(picture("pick.bmp", {30, 30})).ok());
    const QString picked = editing.ShownPhoto();
    EXPECT_EQ(editing.Modify("Bob", "").problem, ContactEditing::Problem::NoMail);
    EXPECT_EQ(editing.PickPhoto(folder_.file("missing.bmp")).problem, ContactEditing::Problem::PhotoNotMade);
    EXPECT_EQ(editing.ShownPhoto(), picked) << "a failed pick keeps the photo shown";
    editing.CancelModify();
    EXPECT_FALSE(QFile::exists(picked));
    EXPECT_TRUE(QFile::exists(photoPath(bobPhoto)));
    EXPECT_EQ(onDisk(), before);
}

// A read-only table makes the save fail. The file, Ann's old photo and the pick must all survive,
// and table_ must show the file again. After write access is restored, the same Modify succeeds
// with the kept pick.
TEST_F(ContactEditingTest, AFailedModifyKeepsTheFileTheOldPhotoAndThePick) {
    twoContacts();
    const std::vector<Contact> before = onDisk();
    ContactEditing editing(table_, photos());
    const QString annPhoto = beginModify(editing, 1);
    ASSERT_TRUE(editing.PickPhoto(picture("pick.bmp", {30, 30})).ok());
    ASSERT_EQ(::chmod(QFile::encodeName(photos().TablePath()).constData(), 0444), 0);
    const ContactEditing::Outcome outcome = editing.Modify("Ann B", "ann@example.org");
    EXPECT_EQ(outcome.problem, ContactEditing::Problem::NotSaved);
    EXPECT_FALSE(outcome.detail.isEmpty());
    EXPECT_EQ(onDisk(), before);
    EXPECT_TRUE(QFile::exists(photoPath(annPhoto)));
    EXPECT_TRUE(QFile::exists(editing.ShownPhoto())) << "kept for another try";
    // CellText turns the stored bytes back into a QString.
    EXPECT_EQ(CellText(table_.GetField("Name")), "Ann") << "the window's table shows the file";
    ::chmod(QFile::encodeName(photos().TablePath()).constData(), 0644);
    EXPECT_TRUE(editing.Modify("Ann B", "ann@example.org").ok());
    EXPECT_EQ(onDisk()[0].name, "Ann B");
}

} // namespace
