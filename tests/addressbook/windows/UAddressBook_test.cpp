// The photo address book window and the recipient picker, driven through
// their own buttons and tiles: which contacts each page shows, selection,
// removal with its question, reopening, backup and restore, the translation
// when shown, and their room at 100 % and 200 %.
#include "addressbook/PhotoTile.h"
#include "addressbook/UAdd.h"
#include "addressbook/UAddressBook.h"
#include "addressbook/UMod.h"
#include "addressbook/USendMail.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "support/ContactFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The titles of the ten tiles, " " for an empty tile.
QStringList Titles(const std::array<PhotoTile*, 10>& tiles) {
    // Reads the title of each of the ten tiles in their on-screen order, so a whole page can be
    // compared at once.
    QStringList titles;
    for (const PhotoTile* tile : tiles)
        titles << tile->Title();
    return titles;
}

// Builds the ten titles of a page whose first contact is number first and which shows count
// contacts, padding with " ". For example, Expected(11, 2) gives "Name 11" and "Name 12" followed
// by eight " ", and Expected(0, 0) gives ten " ".
QStringList Expected(int first, int count) {
    QStringList titles;
    for (int k = 0; k < 10; ++k)
        titles << (k < count ? QStringLiteral("Name %1").arg(first + k) : QStringLiteral(" "));
    return titles;
}

// Gives the 1-based number of the single selected tile, 0 when none is selected, and -1 as soon as
// a second one is found; a third selected tile leaves it at -1.
int HighlightedTile(const std::array<PhotoTile*, 10>& tiles) {
    int found = 0;
    for (int k = 0; k < 10; ++k)
        if (tiles[k]->Selected())
            found = found == 0 ? k + 1 : -1; // -1: more than one
    return found;
}

// Clicks at the tile's centre with the left button, as a user picking a contact would.
void Click(PhotoTile* tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }

class AddressBookTest : public ::testing::Test {
protected:
    // The active language and its loaded texts are shared by every window, so clearing both before
    // and after each test keeps a language chosen by one test, such as German, from reaching the
    // next.
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    // Opens the window as the menu does (shown modally, here without waiting).
    std::unique_ptr<TFAddressBook> open(int contacts) {
        // The contacts are written before the window exists, because the window reads the table
        // when it is shown.
        WriteContacts(folder, contacts);
        auto window = std::make_unique<TFAddressBook>();
        // Showing without activation keeps the test windows from taking focus, and show() rather
        // than exec() lets the test go on driving the window.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        return window;
    }

    TestFolder folder;
    // The tests read from this what messages were shown, queue the answers to questions and file
    // dialogs, and check how those dialogs were set up.
    ScriptedDialogs dialogs;
};

TEST_F(AddressBookTest, PagesShowTenContactsAndThePagingButtonsFollowTheRowsLeft) {
    const struct {
        int contacts;
        int nextClicks;
        int first, shown;
        bool next, previous;
    } cases[] = {{0, 0, 0, 0, false, false},
                 {10, 0, 1, 10, false, false},
                 {11, 0, 1, 10, true, false},
                 {11, 1, 11, 1, false, true},
                 {12, 1, 11, 2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 contacts, %2 x Next").arg(c.contacts).arg(c.nextClicks).toStdString());
        auto window = open(c.contacts);
        for (int i = 0; i < c.nextClicks; ++i)
            QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
        EXPECT_EQ(Titles(window->Thumbnail), Expected(c.first, c.shown));
        EXPECT_EQ(window->xpbtNext->isEnabled(), c.next);
        EXPECT_EQ(window->xpbtPrevious->isEnabled(), c.previous);
        for (int k = 0; k < 10; ++k) {
            const bool contact = k < c.shown;
            // Tiles without a contact still hold the file empty.jpg, which is why no tile on any
            // page falls back to the neutral picture.
            const QString file = QFileInfo(window->Thumbnail[k]->FileName()).fileName();
            EXPECT_EQ(file, contact ? QStringLiteral("Photo%1.jpg").arg(c.first + k) : QStringLiteral("empty.jpg"))
                << k;
            EXPECT_FALSE(window->Thumbnail[k]->ShowsNeutralPicture()) << k;
        }
    }
}

TEST_F(AddressBookTest, AClickSelectsOneTileYellowAndPagingClearsIt) {
    auto window = open(12);
    Click(window->Thumbnail[3]);
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 4);
    Click(window->Thumbnail[6]);
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 7);
    // Tile 7 on page one is contact 7, so the selected row matches the tile number; moving to the
    // next page clears the selection to 0.
    EXPECT_EQ(window->Pages().SelectedRow(), 7);
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 0);
    EXPECT_EQ(window->Pages().Selected(), 0);
}

TEST_F(AddressBookTest, EditOrRemoveWithoutAContactSaysNoUserSelected) {
    // With 0 and with 3 contacts alike, tile 6 (index 5) holds no contact.
    for (const int contacts : {0, 3}) {
        dialogs.shown.clear();
        auto window = open(contacts);
        int editorOpened = 0;
        // The editor is replaced by a counter, so any attempt to open it is seen and no dialog
        // appears.
        window->ShowModifyDialog = [&](const ContactFields&) { ++editorOpened; };
        QTest::mouseClick(window->xpbtModify, Qt::LeftButton); // nothing selected
        Click(window->Thumbnail[5]);                           // a tile without a contact
        QTest::mouseClick(window->xpbtModify, Qt::LeftButton);
        Click(window->Thumbnail[5]);
        QTest::mouseClick(window->xpbtDelete, Qt::LeftButton);
        // There are three refusals: Edit with nothing selected, Edit on the empty tile, and Remove
        // on the empty tile. A click on an empty tile is not refused in this window.
        EXPECT_EQ(dialogs.shown, QStringList(3, QStringLiteral("No User Selected"))) << contacts;
        EXPECT_EQ(editorOpened, 0);
        // A Remove without a contact also leaves no tile highlighted.
        EXPECT_EQ(HighlightedTile(window->Thumbnail), 0) << "Remove clears the selection";
    }
}

TEST_F(AddressBookTest, EditFillsTheEditorWithTheSelectedContact) {
    auto window = open(12);
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    // On page two, the second tile (index 1) is contact 12.
    Click(window->Thumbnail[1]);
    std::optional<ContactFields> filled;
    window->ShowModifyDialog = [&](const ContactFields& fields) { filled = fields; };
    QTest::mouseClick(window->xpbtModify, Qt::LeftButton);
    ASSERT_TRUE(filled);
    // The editor receives the photo's full path inside the folder's PRL-Photo directory, not just
    // its file name.
    EXPECT_EQ(filled->photoFile, folder.file("PRL-Photo/Photo12.jpg"));
    EXPECT_EQ(filled->name, "Name 12");
    EXPECT_EQ(filled->mailAddress, "c12@example.org");
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 2) << "selection stays";
}

// Add and Edit open the contact editor on this window's table: Edit fills
// it with the selected contact, and what the editor saves shows at once.
TEST_F(AddressBookTest, AddAndEditOpenTheContactEditor) {
    auto window = open(12);
    // The editors call this after saving, so the window's tiles are redrawn from the changed
    // table.
    const auto refresh = [&window] { window->RefreshThumb(); };
    TFAdd add(window.get(), window->MLB, refresh);
    TFMod mod(window.get(), window->MLB, refresh);
    window->UseContactEditor(add, mod);
    QStringList seen;
    // The zero-delay timer runs only once events are processed again, which happens while the
    // editor is open. It records the fields that Edit filled in, then saves a new name through OK.
    QTimer::singleShot(0, &mod, [&] {
        seen << mod.edName->text() << mod.edMailAddress->text() << QFileInfo(mod.ThumbnailAdd->FileName()).fileName();
        mod.edName->setText(QStringLiteral("Renamed"));
        mod.xpbtOkClick();
    });
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    Click(window->Thumbnail[1]);
    QTest::mouseClick(window->xpbtModify, Qt::LeftButton);
    EXPECT_EQ(seen, QStringList({"Name 12", "c12@example.org", "Photo12.jpg"}));
    // The saved name shows on the same tile as soon as the editor closes, through the refresh
    // callback.
    EXPECT_EQ(window->Thumbnail[1]->Title(), "Renamed");

    bool addShown = false;
    // The Add editor is handled the same way: the timer notes that it is visible and then cancels
    // it.
    QTimer::singleShot(0, &add, [&] {
        addShown = add.isVisible();
        add.xpbtCancelClick();
    });
    // The popup menu's action named Add1 opens the Add editor.
    window->PopupMenu->findChild<QAction*>("Add1")->trigger();
    EXPECT_TRUE(addShown);
}

TEST_F(AddressBookTest, RemovingTheOnlyContactOfPageTwoLeavesTenEmptyTiles) {
    auto window = open(11);
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    Click(window->Thumbnail[0]);
    // One Ok is queued to answer the removal question.
    dialogs.answers = {UserDialogs::Answer::Ok};
    QTest::mouseClick(window->xpbtDelete, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList({"Delete Name 11?"}));
    // The window stays on page two, now empty, so Previous stays on and Next stays off.
    EXPECT_EQ(Titles(window->Thumbnail), Expected(0, 0));
    EXPECT_TRUE(window->xpbtPrevious->isEnabled());
    EXPECT_FALSE(window->xpbtNext->isEnabled());
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 0);
    // The removed contact's photo file is deleted, and the saved table is reloaded from disk to
    // confirm it now has ten rows.
    EXPECT_FALSE(QFileInfo::exists(folder.file("PRL-Photo/Photo11.jpg")));
    TMlb2 saved;
    ASSERT_TRUE(saved.LoadFromFile(folder.file("PRL-Photo/ADataBase.mlb").toStdString()));
    EXPECT_EQ(saved.RowCount(), 10);
}

TEST_F(AddressBookTest, CancellingTheQuestionKeepsTheContactItsPhotoAndTheHighlight) {
    auto window = open(3);
    const QByteArray table = folder.read("PRL-Photo/ADataBase.mlb");
    // Both ways of removing are tried, the button and the menu action Delete1, and each time the
    // question is cancelled.
    for (const bool fromMenu : {false, true}) {
        Click(window->Thumbnail[1]);
        dialogs.answers = {UserDialogs::Answer::Cancel};
        if (fromMenu)
            window->PopupMenu->findChild<QAction*>("Delete1")->trigger();
        else
            QTest::mouseClick(window->xpbtDelete, Qt::LeftButton);
        EXPECT_EQ(HighlightedTile(window->Thumbnail), 2) << fromMenu;
    }
    EXPECT_EQ(Titles(window->Thumbnail), Expected(1, 3));
    // A cancelled question leaves the table's bytes and the photo file untouched.
    EXPECT_EQ(folder.read("PRL-Photo/ADataBase.mlb"), table);
    EXPECT_TRUE(QFileInfo::exists(folder.file("PRL-Photo/Photo2.jpg")));
}

// From the menu, the selection stays on the tile, which now holds the next contact.
TEST_F(AddressBookTest, RemovingFromTheMenuKeepsTheTileSelected) {
    auto window = open(3);
    Click(window->Thumbnail[1]);
    dialogs.answers = {UserDialogs::Answer::Ok};
    // After the menu removal, contact 3 moves into the second tile, and that tile stays selected
    // as row 2.
    window->PopupMenu->findChild<QAction*>("Delete1")->trigger();
    EXPECT_EQ(Titles(window->Thumbnail), QStringList({"Name 1", "Name 3", " ", " ", " ", " ", " ", " ", " ", " "}));
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 2);
    EXPECT_EQ(window->Pages().SelectedRow(), 2);
}

// The table is written before the photo goes: when it cannot be written,
// the contact keeps its row and its photo, and the user is told.
TEST_F(AddressBookTest, ARemovalThatCannotWriteTheTableKeepsTheContactAndItsPhoto) {
    auto window = open(40);
    const QByteArray table = folder.read("PRL-Photo/ADataBase.mlb");
    Click(window->Thumbnail[0]);
    dialogs.answers = {UserDialogs::Answer::Ok};
    {
        // The limit applies only inside this block, so the reads after it see the folder as it
        // really is.
        FileSizeLimit diskFull(64);
        QTest::mouseClick(window->xpbtDelete, Qt::LeftButton);
    }
    // The first message is the removal question and the second is the save error.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("The address book could not be saved:")) << dialogs.shown[1].toStdString();
    EXPECT_EQ(folder.read("PRL-Photo/ADataBase.mlb"), table);
    EXPECT_TRUE(QFileInfo::exists(folder.file("PRL-Photo/Photo1.jpg")));
    // The first page still shows contacts 1 to 10, so the contact that could not be removed keeps
    // its tile.
    EXPECT_EQ(Titles(window->Thumbnail), Expected(1, 10));
}

TEST_F(AddressBookTest, ReopeningStartsOnPageOneWithNothingSelected) {
    auto window = open(25);
    // Two clicks on Next reach page three, which shows contacts 21 to 25.
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    QTest::mouseClick(window->xpbtNext, Qt::LeftButton);
    Click(window->Thumbnail[0]);
    // Hiding the window clears the highlight at once.
    window->hide();
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 0);
    // The table is rewritten with twelve contacts while the window is hidden; showing it again
    // reloads the table and starts on page one with nothing selected.
    WriteContacts(folder, 12); // changed meanwhile: reloaded at the opening
    window->show();
    EXPECT_EQ(window->Pages().Page(), 1);
    EXPECT_EQ(window->Pages().Selected(), 0);
    EXPECT_EQ(HighlightedTile(window->Thumbnail), 0);
    EXPECT_EQ(Titles(window->Thumbnail), Expected(1, 10));
    EXPECT_TRUE(window->xpbtNext->isEnabled());
}

TEST_F(AddressBookTest, ABackUpRestoresByteForByteIntoAnEmptyProgramFolder) {
    auto window = open(12);
    const QString archive =
        QDir(QDir::tempPath()).filePath(QStringLiteral("parlora-abook-%1.plo").arg(QCoreApplication::applicationPid()));
    dialogs.saveAnswers = {archive};
    QTest::mouseClick(window->xpbtBackUp, Qt::LeftButton);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    ASSERT_EQ(dialogs.saveSetups.size(), 1);
    const SaveDialogSetup& setup = dialogs.saveSetups[0];
    // The suggested name is "BackUp_", two digits, letters, two digits, an underscore and six
    // digits; the default suffix and the first filter name the .plo type.
    EXPECT_TRUE(QRegularExpression("^BackUp_\\d\\d\\p{L}+\\d\\d_\\d{6}$").match(setup.fileName).hasMatch())
        << setup.fileName.toStdString();
    EXPECT_EQ(setup.defaultSuffix, "plo");
    EXPECT_TRUE(setup.filters.value(0).contains("(*.plo)"));

    // Every file in PRL-Photo is captured first, so the restore can be compared byte for byte.
    QMap<QString, QByteArray> original;
    const QDir photos(folder.file("PRL-Photo"));
    for (const QString& name : photos.entryList(QDir::Files))
        original[name] = folder.read("PRL-Photo/" + name);
    ASSERT_EQ(original.size(), 15); // the table, empty.jpg, AddPhoto.jpg and 12 photos
    // The first window is destroyed before the restore, so only the second one touches the files.
    window.reset();

    // A second folder with an empty PRL-Photo directory, in which a fresh window shows ten empty
    // tiles.
    TestFolder empty(false);
    ASSERT_TRUE(QDir().mkpath(empty.file("PRL-Photo")));
    TFAddressBook restored;
    restored.setAttribute(Qt::WA_ShowWithoutActivating);
    restored.show();
    EXPECT_EQ(Titles(restored.Thumbnail), Expected(0, 0));
    dialogs.openAnswers = {archive};
    QTest::mouseClick(restored.xpbtRestore, Qt::LeftButton);
    // The archive is removed as soon as the restore has read it.
    QFile::remove(archive);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    ASSERT_EQ(dialogs.openSetups.size(), 1);
    EXPECT_TRUE(dialogs.openSetups[0].filters.value(0).contains("(*.plo)"));
    const QStringList names = QDir(empty.file("PRL-Photo")).entryList(QDir::Files);
    EXPECT_EQ(names.size(), original.size());
    // Each restored file must match its original exactly, and the restored window shows page one
    // with Next on.
    for (const QString& name : names)
        EXPECT_EQ(empty.read("PRL-Photo/" + name), original.value(name)) << name.toStdString();
    EXPECT_EQ(Titles(restored.Thumbnail), Expected(1, 10));
    EXPECT_TRUE(restored.xpbtNext->isEnabled());
    EXPECT_FALSE(restored.Thumbnail[0]->ShowsNeutralPicture());
}

TEST_F(AddressBookTest, BackUpAndRestoreFailuresAreTold) {
    auto window = open(2);
    dialogs.saveAnswers = {folder.file("no-such-folder/b.plo")};
    QTest::mouseClick(window->xpbtBackUp, Qt::LeftButton);
    // A four-byte file that the restore cannot use as an archive.
    ASSERT_TRUE(folder.write("cut.plo", QByteArray("\x02\x00\x00\x00", 4)));
    dialogs.openAnswers = {folder.file("cut.plo")};
    QTest::mouseClick(window->xpbtRestore, Qt::LeftButton);
    // Each failure is reported once: the backup cannot be written into a folder that does not
    // exist, and the short archive cannot be restored.
    EXPECT_EQ(dialogs.shown, QStringList({"BackUp Error", "Restore Error"}));
    // An archive that cannot be opened is named under the same message.
    dialogs.shown.clear();
    dialogs.openAnswers = {folder.file("missing.plo")};
    QTest::mouseClick(window->xpbtRestore, Qt::LeftButton);
    // When the archive cannot be opened, its path follows the same message after a newline.
    EXPECT_EQ(dialogs.shown, QStringList({"Restore Error\n" + folder.file("missing.plo")}));
    // With no answers queued, the backup and restore dialogs act as cancelled: no message appears
    // and the two contacts stay.
    dialogs.saveAnswers.clear(); // cancelled dialogs do nothing
    dialogs.shown.clear();
    QTest::mouseClick(window->xpbtBackUp, Qt::LeftButton);
    QTest::mouseClick(window->xpbtRestore, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(Titles(window->Thumbnail), Expected(1, 2));
}

TEST_F(AddressBookTest, TheActiveLanguageTranslatesTheWindowsWhenShown) {
    // The language is chosen before the window is shown, because the texts are applied at showing.
    ActiveLanguage = QStringLiteral("German.ini");
    auto window = open(1);
    const LanguageFile german = *LoadLanguage(ActiveLanguage);
    // The expected texts come from the same German.ini sections and keys; the not-equal checks
    // make sure the English text did not simply remain.
    EXPECT_EQ(window->windowTitle(), german.value("FAddressBook", "FAddressBook.Caption"));
    EXPECT_EQ(window->xpbtAdd->text(), german.value("FAddressBook", "FAddressBook.xpbtAdd.Caption"));
    EXPECT_NE(window->xpbtAdd->text(), "Add New");
    TAFQuickMail mail;
    TFSendMail picker(nullptr, mail);
    picker.setAttribute(Qt::WA_ShowWithoutActivating);
    picker.show();
    EXPECT_EQ(picker.windowTitle(), german.value("FSendMail", "FSendMail.Caption"));
    EXPECT_NE(picker.windowTitle(), "Send Mail To: (Click on the photo)");
}

// At 100 % and at 200 % (this binary runs at both): every tile and button
// has the room it asks for, inside the window.
TEST_F(AddressBookTest, NothingIsCutInEitherWindow) {
    ActiveLanguage = QStringLiteral("German.ini");
    auto book = open(12);
    TAFQuickMail mail;
    TFSendMail picker(nullptr, mail);
    picker.setAttribute(Qt::WA_ShowWithoutActivating);
    picker.show();
    // Both windows get the same geometry checks.
    for (QDialog* window : std::initializer_list<QDialog*>{book.get(), &picker}) {
        SCOPED_TRACE(window->objectName().toStdString());
        // Pending layout events are processed first, so sizes are read after the layouts have
        // settled.
        QApplication::processEvents();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Only visible tiles and push buttons are measured; every other child is skipped.
            if (!widget->isVisibleTo(window) ||
                (!qobject_cast<PhotoTile*>(widget) && !qobject_cast<QPushButton*>(widget)))
                continue;
            // The widget's rectangle, mapped into window coordinates, must lie fully inside the
            // window, and each widget must be at least as large as it asks to be.
            const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << widget->objectName().toStdString();
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), widget->sizeHint().height()) << widget->objectName().toStdString();
        }
    }
    // The windows must also keep at least these overall sizes in logical pixels, at either scale.
    EXPECT_GE(book->width(), 635);
    EXPECT_GE(book->height(), 454);
    EXPECT_GE(picker.width(), 635);
    EXPECT_GE(picker.height(), 413);
}

// --- The recipient picker -------------------------------------------------------

class PickerTest : public AddressBookTest {
protected:
    // Opens the picker the same way the address book is opened above, bound to this fixture's
    // mail, which receives the chosen addresses.
    std::unique_ptr<TFSendMail> openPicker(int contacts) {
        WriteContacts(folder, contacts);
        auto picker = std::make_unique<TFSendMail>(nullptr, mail);
        picker->setAttribute(Qt::WA_ShowWithoutActivating);
        picker->show();
        return picker;
    }
    TAFQuickMail mail;
};

TEST_F(PickerTest, TwelveContactsAClickOnAnEmptyTileSaysSoAndOnAContactAddsItsAddress) {
    auto picker = openPicker(12);
    EXPECT_EQ(Titles(picker->Thumbnail), Expected(1, 10));
    EXPECT_TRUE(picker->xpbtNext->isEnabled());
    EXPECT_FALSE(picker->xpbtPrevious->isEnabled());
    QTest::mouseClick(picker->xpbtNext, Qt::LeftButton);
    EXPECT_EQ(Titles(picker->Thumbnail), Expected(11, 2));
    EXPECT_FALSE(picker->xpbtNext->isEnabled());
    // Page two holds only contacts 11 and 12, so the third tile is empty and the picker says so
    // while staying open.
    Click(picker->Thumbnail[2]);
    EXPECT_EQ(dialogs.shown, QStringList({"No User Selected"}));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(mail.ToEmail.isEmpty());
    // Clicking a contact adds its address, then hides the picker with an accepted result.
    Click(picker->Thumbnail[1]);
    EXPECT_EQ(mail.ToEmail, QStringList({"c12@example.org"}));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->result(), QDialog::Accepted);
}

TEST_F(PickerTest, AnEmptyTableGivesTenEmptyTilesAndEveryClickSaysNoUserSelected) {
    auto picker = openPicker(0);
    EXPECT_EQ(Titles(picker->Thumbnail), Expected(0, 0));
    EXPECT_FALSE(picker->xpbtNext->isEnabled());
    EXPECT_FALSE(picker->xpbtPrevious->isEnabled());
    for (PhotoTile* tile : picker->Thumbnail)
        Click(tile);
    EXPECT_EQ(dialogs.shown, QStringList(10, QStringLiteral("No User Selected")));
    EXPECT_TRUE(mail.ToEmail.isEmpty());
    // Rejecting, as the close box does, adds no address.
    picker->reject(); // the close box
    EXPECT_TRUE(mail.ToEmail.isEmpty());
}

TEST_F(PickerTest, EachOpeningReloadsTheTableAndStartsOnPageOne) {
    auto picker = openPicker(12);
    QTest::mouseClick(picker->xpbtNext, Qt::LeftButton);
    // After closing, the table is rewritten with three contacts; showing the picker again reloads
    // it and starts on page one.
    picker->reject();
    WriteContacts(folder, 3);
    picker->show();
    EXPECT_EQ(picker->Pages().Page(), 1);
    EXPECT_EQ(Titles(picker->Thumbnail), Expected(1, 3));
}

} // namespace
