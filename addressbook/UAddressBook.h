#pragma once
// TFAddressBook: the window in which the user keeps the photo address book.
// Ten photo tiles to a page; a click selects a tile (drawn yellow), its
// context menu offers Add / Modify / Remove; the buttons add, edit and
// remove contacts, page, and back the whole address book up into one
// archive (".plo") or restore it from one. Every opening reloads the table
// and starts on page 1 with nothing selected. The contact editor writes
// this window's table (MLB) and redraws it with RefreshThumb.

#include "addressbook/AddressBookPages.h"
#include "addressbook/ContactEditing.h"
#include "addressbook/storage/mlbc.h"

#include <QDialog>

#include <array>
#include <functional>

class ContactTileGrid;
class TFAdd;
class TFMod;
class PhotoTile;
class QLabel;
class QMenu;
class QPushButton;

// How a removal ended.
enum class RemovalOutcome { NoUserSelected, Cancelled, Removed, NotSaved };

class TFAddressBook : public QDialog {
    Q_OBJECT
public:
    explicit TFAddressBook(QWidget* parent = nullptr);

    // The contact table, shared with the contact editor.
    TMlbc MLB;

    QLabel* stTitle = nullptr;
    std::array<PhotoTile*, AddressBookPages::TilesPerPage> Thumbnail{};
    QPushButton* xpbtAdd = nullptr;
    QPushButton* xpbtModify = nullptr;
    QPushButton* xpbtDelete = nullptr;
    QPushButton* xpbtBackUp = nullptr;
    QPushButton* xpbtRestore = nullptr;
    QPushButton* xpbtHelp = nullptr;
    QPushButton* xpbtPrevious = nullptr;
    QPushButton* xpbtNext = nullptr;
    QMenu* PopupMenu = nullptr;

    // The contact editor's two dialogs, set by the program: adding a
    // contact, and editing the one the table's cursor is on.
    std::function<void()> ShowAddDialog;
    std::function<void(const ContactFields&)> ShowModifyDialog;
    // Add and Edit open these (which write MLB and call RefreshThumb).
    void UseContactEditor(TFAdd& add, TFMod& mod);

    const AddressBookPages& Pages() const { return pages_; }

    // Opening: reloads the table, page 1, nothing selected.
    void On_Activate();
    void FormShow();
    void FormClose();
    // Redraws the page shown from the table (after the editor saved).
    void RefreshThumb();

    // Tile 1 to 10.
    void Select(int tile);
    void ThumbnailClick(int tile);
    void ThumbnailContextPopup(int tile, const QPoint& position);

    void xpbtAddClick();
    void Add1Click();
    void xpbtModifyClick();
    void PopupModify();
    void xpbtDeleteClick();
    void PopupDelete();
    void xpbtBackUpClick();
    void xpbtRestoreClick();
    void xpbtHelpClick();
    void xpbtPreviousClick();
    void xpbtNextClick();

    // Opens the editor on the selected contact; false after "No User
    // Selected".
    bool Modify();
    // Removes the selected contact after the user confirmed: the table is
    // written first, and the photo is deleted only once the table no
    // longer names it.
    RemovalOutcome Delete();

    // The save dialog's name for a backup made at that time: "BackUp_" +
    // the file time stamp (BackUp_14Mar23_153005).
    static QString BackUpName(const QDateTime& when);
    // The files of a backup: the table first, then every ".jpg" of the photo folder.
    static QStringList BackUpFiles();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ClearSelection();
    // The selected contact's row, with the table's cursor on it; nothing
    // after telling "No User Selected".
    std::optional<int> MoveToSelectedContact();
    void ShowPaging();

    AddressBookPages pages_{MLB};
    ContactTileGrid* tiles_ = nullptr;
};
