#include "addressbook/ContactTileGrid.h"

#include "addressbook/ContactText.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"

#include <QGridLayout>

ContactTileGrid::ContactTileGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Tiles"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    constexpr int PerRow = AddressBookPages::TilesPerPage / 2;
    for (int k = 0; k < AddressBookPages::TilesPerPage; ++k) {
        auto* tile = new PhotoTile(this);
        tile->setObjectName(QStringLiteral("Thumbnail%1").arg(k + 1));
        grid->addWidget(tile, k / PerRow, k % PerRow);
        connect(tile, &PhotoTile::clicked, this, [this, k] { emit tileClicked(k + 1); });
        connect(tile, &PhotoTile::contextPopup, this, [this, k](const QPoint& position) { emit tileContextPopup(k + 1, position); });
        Thumbnail[k] = tile;
    }
}

void ContactTileGrid::ShowPage(const AddressBookPages::Tiles& tiles, const PhotoStore& photos) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const ContactTile& contact = tiles[k];
        if (contact.HasContact()) {
            Thumbnail[k]->SetFileName(photos.PathOf(CellText(contact.photo)));
            Thumbnail[k]->SetTitle(CellText(contact.name));
        } else {
            Thumbnail[k]->SetFileName(photos.PathOf(PhotoStore::EmptyPicture));
            Thumbnail[k]->SetTitle(QStringLiteral(" "));
        }
    }
}

void ContactTileGrid::Highlight(int tile) {
    for (int k = 0; k < AddressBookPages::TilesPerPage; ++k)
        Thumbnail[k]->SetSelected(k + 1 == tile);
}
