/*
 * Shows the table a page of ten rows at a time: Open and the paging calls set page_, clear
 * selected_ and call Refresh, which moves the table's cursor over only that page's rows and copies
 * their cells into tiles_.
 */
#include "addressbook/AddressBookPages.h"

void AddressBookPages::Open(const std::string& tableFile) {
    table_.SetFileName(tableFile);
    table_.MoveFirst();
    page_ = 1;
    selected_ = 0;
    Refresh();
}

void AddressBookPages::Refresh() {
    const int first = FirstRowOfPage();
    for (int k = 0; k < TilesPerPage; ++k) {
        const int row = first + k;
        ContactTile& tile = tiles_[k];
        tile = ContactTile{};
        // On page 2 of a 13-row table first is 11, so tiles 0 to 2 get rows 11 to 13 and the other
        // seven stay empty.
        if (row > table_.RowCount() || !table_.MoveToRow(row))
            continue;
        tile.row = row;
        tile.photo = table_.GetField("Foto");
        tile.name = table_.GetField("Name");
        tile.address = table_.GetField("EMail");
    }
}

bool AddressBookPages::CanGoNext() const { return table_.RowCount() >= FirstRowOfPage() + TilesPerPage; }

void AddressBookPages::Next() {
    if (!CanGoNext())
        return;
    ++page_;
    selected_ = 0;
    Refresh();
}

void AddressBookPages::Previous() {
    if (!CanGoPrevious())
        return;
    --page_;
    selected_ = 0;
    Refresh();
}

void AddressBookPages::Select(int tile) { selected_ = tile >= 1 && tile <= TilesPerPage ? tile : 0; }

std::optional<int> AddressBookPages::RowOfTile(int tile) const {
    if (tile < 1 || tile > TilesPerPage || !tiles_[tile - 1].HasContact())
        return std::nullopt;
    return tiles_[tile - 1].row;
}
