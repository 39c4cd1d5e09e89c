// The contact editor windows driven as the user drives them, offscreen:
// opening, picking a photo and an address, Ok, Cancel, Help, the messages,
// the translation when shown, and that no text is cut in any language (this
// binary also runs at 200 %).

#include "addressbook/ContactText.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"
#include "addressbook/UAdd.h"
#include "addressbook/UMod.h"
#include "addressbook/storage/mlbc.h"
#include "i18n/IniLang.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// ActiveLanguage is a global. It is cleared before and after each test, so a language set by the
// translation test cannot leak into the others.
class ContactWindowsTest : public ::testing::Test {
protected:
    ContactWindowsTest() {
        ActiveLanguage.clear();
        // The program's own store is used. The checks below expect its paths to lie inside
        // folder_.
        table_.SetFileName(PhotoStore::OfProgram().TablePath().toStdString());
    }
    ~ContactWindowsTest() override { ActiveLanguage.clear(); }

    // Saved in the test folder's root, from where the window's file dialog is told to return it.
    QString picture(const QString& name, const QSize& size, const char* format) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        image.save(folder_.file(name), format);
        return folder_.file(name);
    }
    QStringList photoFolder() const { return QDir(folder_.file("PRL-Photo")).entryList(QDir::Files | QDir::Hidden); }
    // A fresh TMlbc, so the count is the file's and not table_'s.
    int rowsOnDisk() const {
        TMlbc table;
        table.SetFileName(PhotoStore::OfProgram().TablePath().toStdString());
        return table.RowCount();
    }
    // The last contact as the file holds it.
    QStringList lastOnDisk() const {
        TMlbc table;
        table.SetFileName(PhotoStore::OfProgram().TablePath().toStdString());
        // Rows are 1-based, so RowCount is the last one. The result is [photo, name, address] as
        // text.
        table.MoveToRow(table.RowCount());
        return {CellText(table.GetField("Foto")), CellText(table.GetField("Name")), CellText(table.GetField("EMail"))};
    }
    // Adds a contact through the window.
    void addContact(TFAdd& window, const QString& name, const QString& mail, const QString& pick = {}) {
        window.show();
        if (!pick.isEmpty()) {
            // The answer is queued before the click, so the open dialog raised by the thumbnail
            // returns it.
            dialogs_.openAnswers << pick;
            QTest::mouseClick(window.ThumbnailAdd, Qt::LeftButton);
        }
        window.edName->setText(name);
        window.edMailAddress->setText(mail);
        // Clicked with the mouse so the button's own signal path runs, as it does for a user.
        QTest::mouseClick(window.xpbtOk, Qt::LeftButton);
    }

    TestFolder folder_;
    ScriptedDialogs dialogs_;
    RecordingMailClient mailClient_;
    RecordingOpener opener_;
    TMlbc table_;
    // Counts calls of the refresh callback the windows are given. Tests compare it with the number
    // of successful saves.
    int refreshed_ = 0;
    std::function<void()> refresh_ = [this] { ++refreshed_; };
};

// Picking only shows the chosen file: the thumbnail points at it and the photo folder still holds
// its three files. After reject and show again, every field, the pick and the thumbnail are back
// to their starting state. The thumbnail shows AddPhoto.jpg, not the neutral picture.
TEST_F(ContactWindowsTest, AddStartsOverAtEveryOpening) {
    TFAdd window(nullptr, table_, refresh_);
    window.show();
    window.edName->setText("left over");
    dialogs_.openAnswers << picture("pick.jpg", {50, 50}, "JPG");
    window.ThumbnailAddClick();
    EXPECT_EQ(window.PickedPicture(), folder_.file("pick.jpg"));
    EXPECT_EQ(window.ThumbnailAdd->FileName(), folder_.file("pick.jpg")) << "shown as it is, nothing made yet";
    EXPECT_EQ(photoFolder().size(), 3) << photoFolder().join(' ').toStdString();
    EXPECT_TRUE(dialogs_.openSetups.at(0).previewPictures);
    // "Files of type" offers the pictures that can be read.
    ASSERT_EQ(dialogs_.openSetups.at(0).filters.size(), 1);
    // Splitting on blanks and parentheses turns "Pictures (*.jpg *.png ...)" into single patterns
    // that can be looked up one by one.
    const QString filter = dialogs_.openSetups.at(0).filters.at(0);
    EXPECT_TRUE(filter.startsWith("Pictures (")) << filter.toStdString();
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.bmp"})
        EXPECT_TRUE(filter.split(QRegularExpression("[ ()]")).contains(pattern)) << pattern;
    window.reject();
    window.show();
    EXPECT_TRUE(window.edName->text().isEmpty());
    EXPECT_TRUE(window.edMailAddress->text().isEmpty());
    EXPECT_TRUE(window.PickedPicture().isEmpty());
    EXPECT_EQ(window.ThumbnailAdd->FileName(), folder_.file("PRL-Photo/AddPhoto.jpg"));
    EXPECT_FALSE(window.ThumbnailAdd->ShowsNeutralPicture());
    EXPECT_EQ(window.windowTitle(), "Add a new contact");
    EXPECT_EQ(window.stTitle->text(), "Add a new Contact");
}

// One window serves all three adds. Each pick, whether BMP, JPEG or an upper-case .BMP, is stored
// as a JPEG within 400 (1600x1200 becomes 400x300). Each save calls refresh once, and table_ ends
// with three rows.
TEST_F(ContactWindowsTest, PickedBitmapsAndJpegsBecomeOneJpegOfAtMost400AndNoBitmap) {
    TFAdd window(nullptr, table_, refresh_);
    struct Case {
        QString file;
        QSize stored;
    };
    for (const Case& c : {Case{picture("big.bmp", {1600, 1200}, "BMP"), {400, 300}},
                          Case{picture("big.jpg", {1600, 1200}, "JPG"), {400, 300}},
                          Case{picture("small.BMP", {300, 200}, "BMP"), {300, 200}}}) {
        addContact(window, "Ann", "ann@example.org", c.file);
        EXPECT_FALSE(window.isVisible()) << "Ok closes the window";
        const QString photo = lastOnDisk().at(0);
        EXPECT_EQ(QImageReader(folder_.file("PRL-Photo/" + photo)).size(), c.stored) << c.file.toStdString();
        EXPECT_EQ(QImageReader(folder_.file("PRL-Photo/" + photo)).format(), "jpeg");
    }
    EXPECT_TRUE(photoFolder().filter(".bmp", Qt::CaseInsensitive).isEmpty()) << photoFolder().join(' ').toStdString();
    EXPECT_EQ(refreshed_, 3);
    EXPECT_EQ(table_.RowCount(), 3);
}

// A missing field gives exactly one message and moves focus to that field. The window stays open
// and the typed name stays. The expected message texts must match the window's character for
// character.
TEST_F(ContactWindowsTest, AddTellsWhatIsMissingAndKeepsWhatWasTyped) {
    TFAdd window(nullptr, table_, refresh_);
    struct Case {
        QString name, mail, message;
        QLineEdit* TFAdd::*focus;
    };
    for (const Case& c : {Case{"", "a@example.org", "Please write a  valid name", &TFAdd::edName},
                          Case{"Ann", "", "Please write a valid emailAddress", &TFAdd::edMailAddress}}) {
        window.show();
        // The window is made the active one, as a user's click would, before focus is checked.
        QApplication::setActiveWindow(&window);
        window.edName->setText(c.name);
        window.edMailAddress->setText(c.mail);
        dialogs_.shown.clear();
        window.xpbtOkClick();
        EXPECT_EQ(dialogs_.shown, QStringList{c.message});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.focusWidget(), window.*c.focus);
        EXPECT_EQ(window.edName->text(), c.name);
        // Closed between cases so the next show starts over.
        window.reject();
    }
    // Only this add saves anything, so the file ends with one row.
    addContact(window, " ", "x");
    EXPECT_EQ(lastOnDisk().mid(1), (QStringList{" ", "x"})) << "one blank is a name";
    EXPECT_EQ(rowsOnDisk(), 1);
}

// A .jpg holding text is refused with one message. The pick stays empty and the thumbnail keeps
// the default picture.
TEST_F(ContactWindowsTest, APickThatIsNoPictureIsToldAndChangesNothing) {
    TFAdd window(nullptr, table_, refresh_);
    window.show();
    folder_.write("notes.jpg", "not a picture");
    dialogs_.openAnswers << folder_.file("notes.jpg");
    window.ThumbnailAddClick();
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].startsWith("This file cannot be used as a photo:"));
    EXPECT_TRUE(window.PickedPicture().isEmpty());
    EXPECT_EQ(window.ThumbnailAdd->FileName(), folder_.file("PRL-Photo/AddPhoto.jpg"));
}

// A nullopt list means the picker was cancelled, and an empty list means it closed with nothing
// chosen. Both leave "typed" in the field and show a message. Otherwise the first address is used.
// Its display name fills the name field only when that field is empty or blank: " " counts as
// empty, "Annie" is kept. The quoted name loses its quotes and backslash escapes.
TEST_F(ContactWindowsTest, TheAddressButtonTakesTheFirstPickedAddressAndFillsAnEmptyName) {
    struct Case {
        const char* what;
        std::optional<QList<PickedRecipient>> picked;
        QString nameBefore;
        QString field;
        QString name;
        QStringList shown;
    };
    const Case cases[] = {
        {"chosen, no name written",
         QList<PickedRecipient>{{1, "Ann <ann@example.org>"}, {1, "bob@example.org"}},
         "",
         "ann@example.org",
         "Ann",
         {}},
        {"chosen, quoted name",
         QList<PickedRecipient>{{1, "\"Smith, Ann \\\"Annie\\\"\" <ann@example.org>"}},
         " ",
         "ann@example.org",
         "Smith, Ann \"Annie\"",
         {}},
        {"chosen, the user's name kept",
         QList<PickedRecipient>{{1, "Ann <ann@example.org>"}},
         "Annie",
         "ann@example.org",
         "Annie",
         {}},
        {"an address alone", QList<PickedRecipient>{{1, "bob@example.org"}}, "", "bob@example.org", "", {}},
        {"cancelled", std::nullopt, "", "typed", "", {"No address added"}},
        {"nothing chosen", QList<PickedRecipient>{}, "", "typed", "", {"Select an address by double click"}},
    };
    TFMod window(nullptr, table_, refresh_);
    for (const Case& c : cases) {
        window.show();
        window.edMailAddress->setText("typed");
        window.edName->setText(c.nameBefore);
        mailClient_.picked = c.picked;
        dialogs_.shown.clear();
        // Every click opens the picker with the same caption and edit field 1, which the last
        // recorded call must show.
        QTest::mouseClick(window.xpbtMailAddress, Qt::LeftButton);
        EXPECT_EQ(window.edMailAddress->text(), c.field) << c.what;
        EXPECT_EQ(window.edName->text().trimmed(), c.name) << c.what;
        EXPECT_EQ(dialogs_.shown, c.shown) << c.what;
        EXPECT_EQ(mailClient_.pickCaptions.last(), "Select an address by double click") << c.what;
        EXPECT_EQ(mailClient_.pickEditFields.last(), 1u) << c.what;
    }
}

// The window is filled the way the address book fills it. The new pick is made into a photo at
// once, under a name of its own, and the name text is left selected. Ok then writes the row,
// stores 1600x1200 as 400x300 and deletes Bob's old photo. refreshed_ is 3: two adds and one
// modify.
TEST_F(ContactWindowsTest, ModifyChangesTheSelectedContactAndItsPhoto) {
    TFAdd add(nullptr, table_, refresh_);
    addContact(add, "Ann", "ann@example.org");
    addContact(add, "Bob", "bob@example.org");
    const QString bobPhoto = lastOnDisk().at(0);

    // As the address book window fills the window before it shows it.
    TFMod window(nullptr, table_, refresh_);
    table_.MoveToRow(2);
    window.ThumbnailAdd->SetFileName(PhotoStore::OfProgram().PathOf(bobPhoto));
    window.edName->setText("Bob");
    window.edMailAddress->setText("bob@example.org");
    window.show();
    dialogs_.openAnswers << picture("bob.bmp", {1600, 1200}, "BMP");
    QTest::mouseClick(window.ThumbnailAdd, Qt::LeftButton);
    const QString newPhoto = QFileInfo(window.ThumbnailAdd->FileName()).fileName();
    EXPECT_NE(newPhoto, bobPhoto);
    EXPECT_EQ(window.edName->selectedText(), "Bob");
    window.edName->setText("Robert");
    QTest::mouseClick(window.xpbtOk, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(lastOnDisk(), (QStringList{newPhoto, "Robert", "bob@example.org"}));
    EXPECT_EQ(QImageReader(folder_.file("PRL-Photo/" + newPhoto)).size(), QSize(400, 300));
    EXPECT_FALSE(QFile::exists(folder_.file("PRL-Photo/" + bobPhoto)));
    EXPECT_EQ(refreshed_, 3);
}

// The failed Ok shows a message and saves nothing. Cancel then closes the window, removes the
// photo made for the pick and leaves the row as it was. refreshed_ counts only the add.
TEST_F(ContactWindowsTest, CancellingModifyKeepsTheContactAndDropsThePickedPhoto) {
    TFAdd add(nullptr, table_, refresh_);
    addContact(add, "Ann", "ann@example.org");
    const QStringList before = lastOnDisk();
    const QStringList photosBefore = photoFolder();
    TFMod window(nullptr, table_, refresh_);
    table_.MoveToRow(1);
    window.ThumbnailAdd->SetFileName(PhotoStore::OfProgram().PathOf(before[0]));
    window.edName->setText("Ann");
    window.edMailAddress->setText("ann@example.org");
    window.show();
    dialogs_.openAnswers << picture("new.jpg", {20, 20}, "JPG");
    window.ThumbnailAddClick();
    window.edMailAddress->clear();
    window.xpbtOkClick();
    EXPECT_EQ(dialogs_.shown, QStringList{"Please write a valid emailAddress"});
    QTest::mouseClick(window.xpbtCancel, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(lastOnDisk(), before);
    EXPECT_EQ(photoFolder(), photosBefore);
    EXPECT_EQ(refreshed_, 1);
}

// Each window opens its own page under help/ through opener_. The order of the clicks gives the
// order of opened.
TEST_F(ContactWindowsTest, HelpOpensEachWindowsPage) {
    TFAdd add(nullptr, table_, refresh_);
    TFMod mod(nullptr, table_, refresh_);
    QTest::mouseClick(add.xpbtHelp, Qt::LeftButton);
    QTest::mouseClick(mod.xpbtHelp, Qt::LeftButton);
    ASSERT_EQ(opener_.opened.size(), 2);
    EXPECT_EQ(opener_.opened[0].toLocalFile(), folder_.file("help/pp-add.htm"));
    EXPECT_EQ(opener_.opened[1].toLocalFile(), folder_.file("help/pp-mod.htm"));
}

// Every visible control lies inside the window and has the room its text
// asks for.
void ExpectNothingCut(QWidget& window, const std::string& language) {
    const QRect inside = window.rect();
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Hidden controls and separate top-level windows are skipped.
        if (!child->isVisible() || child->isWindow())
            continue;
        // mapTo gives the control's place in window coordinates, so nested controls are checked
        // against the window's own rectangle.
        const QRect where(child->mapTo(&window, QPoint(0, 0)), child->size());
        EXPECT_TRUE(inside.contains(where)) << language << " " << child->objectName().toStdString();
        // Only buttons, labels and photo tiles are held to their minimumSizeHint; other controls
        // may legitimately be smaller.
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLabel*>(child) || qobject_cast<PhotoTile*>(child)) {
            EXPECT_GE(child->width(), child->minimumSizeHint().width())
                << language << " " << child->objectName().toStdString();
            EXPECT_GE(child->height(), child->minimumSizeHint().height())
                << language << " " << child->objectName().toStdString();
        }
    }
}

// Each language file found needs at least 16 in all. New windows are built after ActiveLanguage is
// set, and the text must be applied when the window is shown. The title and the Ok caption must
// equal the language file's entries under a section named after the window's objectName.
TEST_F(ContactWindowsTest, TranslatedWhenShownAndNothingCutInAnyLanguage) {
    const QStringList languages = QDir(folder_.file("Languages")).entryList({"*.ini"}, QDir::Files);
    ASSERT_GE(languages.size(), 16);
    for (const QString& language : languages) {
        ActiveLanguage = language;
        const LanguageFile texts = *LoadLanguage(language);
        TFAdd add(nullptr, table_, refresh_);
        TFMod mod(nullptr, table_, refresh_);
        for (QDialog* window : {static_cast<QDialog*>(&add), static_cast<QDialog*>(&mod)}) {
            window->show();
            const QString section = window->objectName();
            EXPECT_EQ(window->windowTitle(), texts.value(section, section + ".Caption")) << language.toStdString();
            EXPECT_EQ(window->findChild<QPushButton*>("xpbtOk")->text(),
                      texts.value(section, section + ".xpbtOk.Caption"));
            ExpectNothingCut(*window, language.toStdString());
            // Hidden so that only one window is shown while the next one is checked.
            window->hide();
        }
    }
}

} // namespace
