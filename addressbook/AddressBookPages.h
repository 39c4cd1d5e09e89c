#pragma once
// The pages of the photo address book as its windows show them: ten
// contacts to a page in table order, the page shown (from 1) and the tile
// selected (1 to 10, 0 for none). Tile k of page p holds row 10(p-1)+k when
// that row exists and no contact otherwise. Only the rows of the page shown
// are read, so paging costs the same whatever the size of the table.

#include "addressbook/storage/mlbc.h"

#include <array>
#include <optional>
#include <string>

// What one tile shows.
struct ContactTile {
    int row = 0;         // the contact's row, 0 for a tile without a contact
    std::string photo;   // the row's "Foto" value as stored
    std::string name;    // the row's "Name" value
    std::string address; // the row's "Email" value
    bool HasContact() const { return row > 0; }
};

class AddressBookPages {
public:
    static constexpr int TilesPerPage = 10;
    using Tiles = std::array<ContactTile, TilesPerPage>;

    // The table the pages show; the window owns it and the contact editor
    // writes it.
    explicit AddressBookPages(TMlbc& table) : table_(table) {}

    // Loads the table file (a missing or invalid file leaves the table as
    // it was), shows page 1 and selects nothing.
    void Open(const std::string& tableFile);
    // Reads the tiles of the page shown from the table again (after the
    // table changed); page and selection stay.
    void Refresh();

    int Page() const { return page_; }
    int Selected() const { return selected_; }
    const Tiles& Shown() const { return tiles_; }
    // Next is possible exactly when a row follows the page shown, Previous
    // when the page is not the first.
    bool CanGoNext() const;
    bool CanGoPrevious() const { return page_ > 1; }

    // Pages forward or back (nothing happens where the matching Can... is
    // false); the selection is cleared.
    void Next();
    void Previous();

    // Selects tile 1 to 10 (0 clears the selection), with or without a contact.
    void Select(int tile);
    // The row of the contact in a tile of the page shown, or nothing for a
    // tile without a contact.
    std::optional<int> RowOfTile(int tile) const;
    // The row of the selected contact, or nothing when no tile holding a
    // contact is selected.
    std::optional<int> SelectedRow() const { return RowOfTile(selected_); }

private:
    int FirstRowOfPage() const { return (page_ - 1) * TilesPerPage + 1; }

    TMlbc& table_;
    int page_ = 1;
    int selected_ = 0;
    Tiles tiles_{};
};
