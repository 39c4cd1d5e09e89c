/*
 * Runs the modal address book window: a grid of contact tiles over the table MLB, paged by pages_,
 * with buttons and a context menu to add, edit or remove the selected contact and to back up or
 * restore the photo folder. Each opening reloads the table from its file and shows the first page;
 * every change to the table or page ends in RefreshThumb, which refreshes the pages, redraws the
 * tiles and resets the paging buttons. The add and edit dialogs are reached only through the
 * callbacks set by UseContactEditor. Tile numbers start at 1; 0 selects nothing.
 */
#include "addressbook/UAddressBook.h"

#include "addressbook/ContactText.h"
#include "addressbook/ContactTileGrid.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"
#include "addressbook/UAdd.h"
#include "addressbook/UMod.h"
#include "addressbook/storage/JPGyZIP.h"
#include "i18n/FileTypes.h"
#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "i18n/TimeStamp.h"
#include "platform/ProgramFolder.h"
#include "platform/QtSafeFile.h"
#include "platform/widgets/HelpKey.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The type list of the backup dialogs, in the language chosen when they open.
QStringList archiveFilters() {
    return {FileTypeFilter(QStringLiteral("Parlora file"), QStringLiteral("PloFile"), QStringLiteral("*.plo")),
            FileTypeFilter(QStringLiteral("All files"), QStringLiteral("AllFiles"), QStringLiteral("*"))};
}

QString lookup(const char* defaultText, const char* key) {
    // Turns the UTF-8 default text and key into QStrings for LookupMessage.
    return LookupMessage(QString::fromUtf8(defaultText), QString::fromUtf8(key));
}

} // namespace

TFAddressBook::TFAddressBook(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FAddressBook"));
    setWindowTitle(QStringLiteral("Parlora Photo Address Book"));
    setModal(true);
    WindowHints::Dialog(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    const TitleStrip strip = MakeTitleStrip(this, "xpContainer", QStringLiteral("Edit Parlora photo addressbook"));
    stTitle = strip.title;
    column->addWidget(strip.container);

    auto* top = new QHBoxLayout;
    xpbtAdd = MakeButton(this, top, "xpbtAdd", "&Add New", "Add a new contact to the address book");
    xpbtModify =
        MakeButton(this, top, "xpbtModify", "&Edit", "Change the name, address or photo of the selected contact");
    xpbtDelete = MakeButton(this, top, "xpbtDelete", "&Remove", "Remove the selected contact and its photo");
    xpbtBackUp = MakeButton(this, top, "xpbtBackUp", "&BackUp", "Save the whole address book into one backup file");
    xpbtRestore =
        MakeButton(this, top, "xpbtRestore", "Res&tore", "Replace the address book with the contents of a backup file");
    top->addStretch(1);
    column->addLayout(top);

    tiles_ = new ContactTileGrid(this, true);
    // Thumbnail is indexed from 0 while tile numbers start at 1, hence the tile - 1 in
    // ThumbnailContextPopup.
    Thumbnail = tiles_->Thumbnail;
    column->addWidget(tiles_, 1);

    const PageButtons bottom = MakePageButtons(this, "&Previous");
    xpbtHelp = bottom.help;
    xpbtPrevious = bottom.previous;
    xpbtNext = bottom.next;
    column->addLayout(bottom.row);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QAction* add = PopupMenu->addAction(QStringLiteral("&Add New"));
    add->setObjectName(QStringLiteral("Add1"));
    PopupMenu->addSeparator();
    QAction* modify = PopupMenu->addAction(QStringLiteral("&Modify"));
    modify->setObjectName(QStringLiteral("Modify1"));
    QAction* remove = PopupMenu->addAction(QStringLiteral("&Remove"));
    remove->setObjectName(QStringLiteral("Delete1"));

    connect(tiles_, &ContactTileGrid::tileClicked, this, &TFAddressBook::ThumbnailClick);
    // Enter on a tile: selected by its click, then opened as Edit does.
    connect(tiles_, &ContactTileGrid::tileActivated, this, &TFAddressBook::xpbtModifyClick);
    connect(tiles_, &ContactTileGrid::tileContextPopup, this, &TFAddressBook::ThumbnailContextPopup);
    connect(xpbtAdd, &QPushButton::clicked, this, &TFAddressBook::xpbtAddClick);
    connect(xpbtModify, &QPushButton::clicked, this, &TFAddressBook::xpbtModifyClick);
    connect(xpbtDelete, &QPushButton::clicked, this, &TFAddressBook::xpbtDeleteClick);
    connect(xpbtBackUp, &QPushButton::clicked, this, &TFAddressBook::xpbtBackUpClick);
    connect(xpbtRestore, &QPushButton::clicked, this, &TFAddressBook::xpbtRestoreClick);
    connect(xpbtHelp, &QPushButton::clicked, this, &TFAddressBook::xpbtHelpClick);
    connect(xpbtPrevious, &QPushButton::clicked, this, &TFAddressBook::xpbtPreviousClick);
    connect(xpbtNext, &QPushButton::clicked, this, &TFAddressBook::xpbtNextClick);
    connect(add, &QAction::triggered, this, &TFAddressBook::Add1Click);
    connect(modify, &QAction::triggered, this, &TFAddressBook::PopupModify);
    connect(remove, &QAction::triggered, this, &TFAddressBook::PopupDelete);
    HelpKey::Attach(xpbtHelp);

    // At least 635 x 454, and larger when the layout needs more, for instance with a bigger font,
    // so nothing is clipped.
    setFixedSize(QSize(635, 454).expandedTo(minimumSizeHint()));
}

// --- Opening and closing ------------------------------------------------------

void TFAddressBook::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimised window is spontaneous and does not reload the table or lose the
    // selection.
    if (event->spontaneous())
        return;
    // Translated first, so that the tiles speak the language just loaded.
    FormShow();
    On_Activate();
}

void TFAddressBook::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Only a real close clears the highlight, so the next opening starts with no tile selected;
    // minimising keeps it.
    if (!event->spontaneous())
        FormClose();
}

void TFAddressBook::On_Activate() {
    // Reopened from the file on each opening, so changes saved to disk since the previous opening
    // are shown.
    pages_.Open(files::LocalName(PhotoStore::OfProgram().TablePath()));
    tiles_->Highlight(0);
    RefreshThumb();
}

void TFAddressBook::FormShow() { ApplyActiveLanguage(this); }

void TFAddressBook::FormClose() { tiles_->Highlight(0); }

void TFAddressBook::RefreshThumb() {
    // The pages are refreshed first so that Shown reflects the current table before the tiles and
    // buttons are updated.
    pages_.Refresh();
    tiles_->ShowPage(pages_.Shown(), PhotoStore::OfProgram());
    ShowPaging();
}

void TFAddressBook::ShowPaging() {
    xpbtNext->setEnabled(pages_.CanGoNext());
    xpbtPrevious->setEnabled(pages_.CanGoPrevious());
}

// --- Tiles and paging -----------------------------------------------------------

void TFAddressBook::Select(int tile) {
    pages_.Select(tile);
    // Highlights what pages_ reports as selected rather than the requested tile, so the grid shows
    // only a selection pages_ accepted.
    tiles_->Highlight(pages_.Selected());
}

void TFAddressBook::ClearSelection() { Select(0); }

void TFAddressBook::ThumbnailClick(int tile) { Select(tile); }

void TFAddressBook::ThumbnailContextPopup(int tile, const QPoint& position) {
    Select(tile);
    // The position arrives in the tile's own coordinates and is mapped to the screen for the
    // popup.
    PopupMenu->popup(Thumbnail[tile - 1]->mapToGlobal(position));
}

void TFAddressBook::xpbtNextClick() {
    pages_.Next();
    RefreshThumb();
    // Cleared after the page changes, so no highlight is left on a tile that now holds another
    // contact.
    ClearSelection();
}

void TFAddressBook::xpbtPreviousClick() {
    pages_.Previous();
    RefreshThumb();
    ClearSelection();
}

// --- Add, edit, remove ------------------------------------------------------------

void TFAddressBook::xpbtAddClick() {
    // Until UseContactEditor sets the callback, Add does nothing.
    if (ShowAddDialog)
        ShowAddDialog();
}

void TFAddressBook::Add1Click() { xpbtAddClick(); }

std::optional<int> TFAddressBook::MoveToSelectedContact() {
    // When a row is selected, the table is moved to it so that the following GetField calls read
    // that contact; otherwise the user is told and nullopt is returned.
    const std::optional<int> row = pages_.SelectedRow();
    if (row)
        MLB.MoveToRow(*row);
    else
        UserDialogs::current().message(this, lookup("No User Selected", "NoUserSel"));
    return row;
}

void TFAddressBook::UseContactEditor(TFAdd& add, TFMod& mod) {
    // The callbacks capture add and mod by reference, so both dialogs must outlive any later call
    // to them.
    ShowAddDialog = [&add] { add.exec(); };
    ShowModifyDialog = [&mod](const ContactFields& contact) {
        mod.ShowContact(contact);
        mod.exec();
    };
}

bool TFAddressBook::Modify() {
    if (!MoveToSelectedContact())
        return false;
    // The stored Foto value becomes a full path inside the photo folder; PhotoStore gives an empty
    // path for a value ending in nothing, "." or "..".
    const ContactFields fields{PhotoStore::OfProgram().PathOf(CellText(MLB.GetField("Foto"))),
                               CellText(MLB.GetField("Name")), CellText(MLB.GetField("EMail"))};
    if (ShowModifyDialog)
        ShowModifyDialog(fields);
    return true;
}

void TFAddressBook::xpbtModifyClick() { Modify(); }

void TFAddressBook::PopupModify() { Modify(); }

RemovalOutcome TFAddressBook::Delete() {
    const std::optional<int> row = MoveToSelectedContact();
    if (!row)
        return RemovalOutcome::NoUserSelected;
    const QString question = lookup("Delete", "DeleteContact") + u' ' + CellText(MLB.GetField("Name")) + u'?';
    if (UserDialogs::current().askOkCancel(this, question) != UserDialogs::Answer::Ok)
        return RemovalOutcome::Cancelled;
    // RemoveContact saves the table before deleting the photo, and reloads the table from its file
    // when the save fails.
    const PhotoStore::Removal removal = PhotoStore::OfProgram().RemoveContact(MLB, *row);
    // Refreshed on both results, since a failed save has reloaded the table from its file.
    RefreshThumb();
    if (!removal.saved) {
        UserDialogs::current().error(this, lookup("The address book could not be saved:", "ContactNotSaved") + u'\n' +
                                               removal.error);
        return RemovalOutcome::NotSaved;
    }
    return RemovalOutcome::Removed;
}

// The button clears the selection unless the user cancelled; the menu
// leaves it, so that the same tile now holds the next contact.
void TFAddressBook::xpbtDeleteClick() {
    const RemovalOutcome removal = Delete();
    if (removal == RemovalOutcome::Removed || removal == RemovalOutcome::NoUserSelected)
        ClearSelection();
}

// The outcome is ignored, so the selection stays on the same tile, as the comment above
// xpbtDeleteClick describes.
void TFAddressBook::PopupDelete() { Delete(); }

// --- Backup and restore ------------------------------------------------------------

QString TFAddressBook::BackUpName(const QDateTime& when) { return QStringLiteral("BackUp_") + FileTimeStamp(when); }

QStringList TFAddressBook::BackUpFiles() {
    const PhotoStore photos = PhotoStore::OfProgram();
    // The table comes first, followed by every .jpg file of the photo folder.
    QStringList list = {photos.TablePath()};
    list += ProgramFolder::matchingIn(photos.Folder(), QStringLiteral("*.jpg"));
    return list;
}

void TFAddressBook::xpbtBackUpClick() {
    std::vector<std::string> list;
    for (const QString& file : BackUpFiles())
        list.push_back(files::LocalName(file));
    SaveDialogSetup setup;
    setup.filters = archiveFilters();
    setup.defaultSuffix = QStringLiteral("plo");
    setup.fileName = BackUpName(QDateTime::currentDateTime());
    // An empty name means the user cancelled, and nothing is written.
    const QString archive = UserDialogs::current().askSaveFileName(this, setup);
    if (archive.isEmpty())
        return;
    if (!PackFiles(list, files::LocalName(archive)))
        UserDialogs::current().error(this, lookup("BackUp Error", "ErrorOnBackUp"));
}

void TFAddressBook::xpbtRestoreClick() {
    OpenDialogSetup setup;
    setup.filters = archiveFilters();
    const QString archive = UserDialogs::current().askOpenFileName(this, setup);
    if (archive.isEmpty())
        return;
    const PhotoStore photos = PhotoStore::OfProgram();
    // Only a failure to open the archive names the archive's path; every other failure gets the
    // bare message.
    const auto report = [this, &archive](UnpackFailure failure) {
        if (failure == UnpackFailure::CannotOpenArchive)
            UserDialogs::current().error(this, lookup("Restore Error", "ErrorOnrestore") + u'\n' + archive);
        else
            UserDialogs::current().error(this, lookup("Restore Error", "ErrorOnrestore"));
    };
    // Unpacked into the photo folder; on failure the window returns without reloading, so the
    // table in memory stays as it was.
    if (!UnpackFiles(files::LocalName(archive), files::LocalName(photos.Folder()), report))
        return;
    // Reloading after the unpack is what makes the tiles show the restored table.
    MLB.LoadFromMLB(files::LocalName(photos.TablePath()));
    RefreshThumb();
}

void TFAddressBook::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-foto.htm")); }
