#include "addressbook/ContactTileGrid.h"

#include "addressbook/ContactText.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

QWidget* MakeTitleStrip(QWidget* window, const QString& title, QLabel** stTitle) {
    auto* strip = new QWidget(window);
    strip->setObjectName(QStringLiteral("xpContainer"));
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(0, 0, 128));
    strip->setPalette(white);
    auto* label = new QLabel(title, strip);
    label->setObjectName(QStringLiteral("stTitle"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* row = new QHBoxLayout(strip);
    row->addWidget(label, 1);
    *stTitle = label;
    return strip;
}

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
