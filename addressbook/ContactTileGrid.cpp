/*
 * Builds the ten tiles of a page, passes their clicks, Enter presses and context menus on as
 * 1-based tile numbers, fills them from AddressBookPages tiles through PhotoStore paths, and moves
 * the keyboard focus between them with the arrow keys. Free functions build the buttons under the
 * grid.
 */
#include "addressbook/ContactTileGrid.h"

#include "addressbook/ContactText.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"

#include "i18n/IniLang.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace {

// Five tiles to a row, so the ten tiles make two rows.
constexpr int PerRow = AddressBookPages::TilesPerPage / 2;

// The tile (0 to 9) an arrow key leads to from a tile, or -1 where there
// is none.
int TileAfterArrow(int from, int key) {
    int to = -1;
    switch (key) {
    case Qt::Key_Left: to = from - 1; break;
    case Qt::Key_Right: to = from + 1; break;
    case Qt::Key_Up: to = from - PerRow; break;
    case Qt::Key_Down: to = from + PerRow; break;
    default: break;
    }
    // From tile 4 Right gives 5, the first tile of the lower row, and Up from 2 gives -3, so -1;
    // only the range is checked.
    return to >= 0 && to < AddressBookPages::TilesPerPage ? to : -1;
}

// A screen reader's name for a tile: a placeholder for a tile without a contact or a contact whose
// name is blank.
QString SpokenName(const ContactTile& contact) {
    if (!contact.HasContact())
        return LookupMessage(QStringLiteral("Empty place"), QStringLiteral("TileEmpty"));
    const QString name = CellText(contact.name);
    return name.trimmed().isEmpty()
               ? LookupMessage(QStringLiteral("Contact without a name"), QStringLiteral("TileNoName"))
               : name;
}

QString SpokenDescription(const ContactTile& contact) {
    if (!contact.HasContact())
        return LookupMessage(QStringLiteral("No contact in this place"), QStringLiteral("TileEmptyHint"));
    const QString address = CellText(contact.address);
    if (address.trimmed().isEmpty())
        return LookupMessage(QStringLiteral("No e-mail address"), QStringLiteral("TileNoMail"));
    return LookupMessage(QStringLiteral("E-mail address: %1"), QStringLiteral("TileMail")).arg(address);
}

} // namespace

ContactTileGrid::ContactTileGrid(QWidget* parent, bool selectable) : QWidget(parent) {
    setObjectName(QStringLiteral("Tiles"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < AddressBookPages::TilesPerPage; ++k) {
        auto* tile = new PhotoTile(this);
        tile->setObjectName(QStringLiteral("Thumbnail%1").arg(k + 1));
        tile->SetSelectable(selectable);
        // Tile k sits in row k / 5, column k % 5: tile 7 at row 1, column 2.
        grid->addWidget(tile, k / PerRow, k % PerRow);
        // Signals carry k + 1 so owners work with tiles 1 to 10, as AddressBookPages does.
        connect(tile, &PhotoTile::clicked, this, [this, k] { emit tileClicked(k + 1); });
        connect(tile, &PhotoTile::activated, this, [this, k] { emit tileActivated(k + 1); });
        connect(tile, &PhotoTile::contextPopup, this,
                [this, k](const QPoint& position) { emit tileContextPopup(k + 1, position); });
        Thumbnail[k] = tile;
    }
}

void ContactTileGrid::ShowPage(const AddressBookPages::Tiles& tiles, const PhotoStore& photos) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const ContactTile& contact = tiles[k];
        if (contact.HasContact()) {
            // The Foto cell is decoded and resolved to a path in the photo folder; the name cell
            // becomes the title.
            Thumbnail[k]->SetFileName(photos.PathOf(CellText(contact.photo)));
            Thumbnail[k]->SetTitle(CellText(contact.name));
        } else {
            Thumbnail[k]->SetFileName(photos.PathOf(PhotoStore::EmptyPicture));
            Thumbnail[k]->SetTitle(QStringLiteral(" "));
        }
        Thumbnail[k]->Describe(SpokenName(contact), SpokenDescription(contact));
    }
}

void ContactTileGrid::Highlight(int tile) {
    // Tile numbers are 1-based, so 0 or any number outside 1 to 10 selects no tile.
    for (int k = 0; k < AddressBookPages::TilesPerPage; ++k)
        Thumbnail[k]->SetSelected(k + 1 == tile);
}

void ContactTileGrid::keyPressEvent(QKeyEvent* event) {
    // The focused widget's position in Thumbnail gives the tile the arrow starts from; focus
    // outside the tiles gives -1.
    const auto focused = std::find(Thumbnail.begin(), Thumbnail.end(), QApplication::focusWidget());
    const int to = focused == Thumbnail.end() ? -1 : TileAfterArrow(int(focused - Thumbnail.begin()), event->key());
    // Keys leading nowhere or held with any modifier but the keypad one go to QWidget; the keypad
    // flag is masked out so keypad arrows move the focus too.
    if (to < 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    Thumbnail[to]->setFocus(Qt::OtherFocusReason);
}

QPushButton* MakeButton(QWidget* window, QBoxLayout* row, const char* name, const char* caption, const char* hint) {
    auto* button = new QPushButton(QString::fromUtf8(caption), window);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(QString::fromUtf8(hint));
    row->addWidget(button);
    return button;
}

PageButtons MakePageButtons(QWidget* window, const char* previousCaption) {
    PageButtons buttons{};
    buttons.row = new QHBoxLayout;
    buttons.help = MakeButton(window, buttons.row, "xpbtHelp", "  &Help", "Open the help page of this window");
    // The stretch pushes Previous and Next to the right, away from Help.
    buttons.row->addStretch(1);
    buttons.previous =
        MakeButton(window, buttons.row, "xpbtPrevious", previousCaption, "Show the previous ten contacts");
    buttons.previous->setAccessibleName(QStringLiteral("Previous page"));
    buttons.next = MakeButton(window, buttons.row, "xpbtNext", "&Next   >>>", "Show the next ten contacts");
    buttons.next->setAccessibleName(QStringLiteral("Next page"));
    return buttons;
}
