#pragma once
// TFSendMail: the recipient picker of the send command. It pages through
// the photo address book like the address book window but only reads it:
// a click on a contact's photo appends that contact's address to the
// recipients of the main window's mail component and closes the picker.
// Closing it otherwise adds no one.

#include "addressbook/AddressBookPages.h"
#include "addressbook/storage/mlbc.h"

#include <QDialog>

#include <array>

class ContactTileGrid;
class PhotoTile;
class QLabel;
class QPushButton;
class TAFQuickMail;

class TFSendMail : public QDialog {
    Q_OBJECT
public:
    // mail: the main window's mail component, whose To list gets the address.
    TFSendMail(QWidget* parent, TAFQuickMail& mail);

    // The picker's own copy of the contact table.
    TMlbc MLB;

    QLabel* stTitle = nullptr;
    std::array<PhotoTile*, AddressBookPages::TilesPerPage> Thumbnail{};
    QPushButton* xpbtHelp = nullptr;
    QPushButton* xpbtPrevious = nullptr;
    QPushButton* xpbtNext = nullptr;

    const AddressBookPages& Pages() const { return pages_; }

    // Opening: reloads the table and shows page 1.
    void Activate();
    void FormShow();
    void RefreshThumb();
    // Tile 1 to 10: the contact's address goes to the mail and the picker
    // closes; a tile without a contact says "No User Selected".
    void ThumbnailClick(int tile);
    void xpbtHelpClick();
    void xpbtPreviousClick();
    void xpbtNextClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAFQuickMail& mail_;
    AddressBookPages pages_{MLB};
    ContactTileGrid* tiles_ = nullptr;
};
