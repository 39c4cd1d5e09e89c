#pragma once
// What the address book window and the recipient picker share: the ten
// photo tiles of a page in two rows of five ("Thumbnail1" to "Thumbnail10")
// that show the contacts of the page.

#include "addressbook/AddressBookPages.h"

#include <QWidget>

#include <array>

class PhotoStore;
class PhotoTile;

class ContactTileGrid : public QWidget {
    Q_OBJECT
public:
    explicit ContactTileGrid(QWidget* parent);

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
    void tileContextPopup(int tile, const QPoint& position);
};
