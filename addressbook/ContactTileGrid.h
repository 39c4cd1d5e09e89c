#pragma once
// What the address book window and the recipient picker share: the ten
// photo tiles of a page in two rows of five ("Thumbnail1" to "Thumbnail10")
// that show the contacts of the page. The arrow keys move the focus from
// tile to tile (left and right along the page, up and down between the
// rows). A screen reader hears a tile by its contact's name and address
// ("E-mail address: ...", also the tooltip).

#include "addressbook/AddressBookPages.h"

#include <QWidget>

#include <array>

class PhotoStore;
class PhotoTile;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;

class ContactTileGrid : public QWidget {
    Q_OBJECT
public:
    // selectable: whether the owner selects tiles (and a screen reader
    // should tell which one is).
    ContactTileGrid(QWidget* parent, bool selectable);

    std::array<PhotoTile*, AddressBookPages::TilesPerPage> Thumbnail{};

    // Each tile shows its contact's photo and name, or the installation's
    // empty picture with the title " " when it holds no contact. Only these
    // ten pictures are read.
    void ShowPage(const AddressBookPages::Tiles& tiles, const PhotoStore& photos);
    // Tile 1 to 10 yellow, every other one the button face colour (0: none).
    void Highlight(int tile);

signals:
    // Tile 1 to 10; the position is the pointer's inside the tile.
    void tileClicked(int tile);
    // Enter on a focused tile, after its tileClicked.
    void tileActivated(int tile);
    void tileContextPopup(int tile, const QPoint& position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A button of the address book windows, added to a row, with its hint.
QPushButton* MakeButton(QWidget* window, QBoxLayout* row, const char* name, const char* caption, const char* hint);

// The row below the tiles: "xpbtHelp" at the left, "xpbtPrevious" and
// "xpbtNext" at the right, called "Previous page" and "Next page" (their
// captions are mostly arrows).
struct PageButtons {
    QHBoxLayout* row;
    QPushButton* help;
    QPushButton* previous;
    QPushButton* next;
};
PageButtons MakePageButtons(QWidget* window, const char* previousCaption);
