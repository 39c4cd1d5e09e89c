#pragma once
// A reader of one kind of desktop address book (Thunderbird's, Evolution
// Data Server's, vCard folders). Readers only read: they never write to or
// lock a book in a way its own program would notice. A book that cannot be
// read becomes a note; the others are read all the same.
//
// A reader is one small class in its own file of this folder, listed in
// AddressBookReader.cpp.

#include "DesktopAddress.h"

#include <memory>
#include <vector>

class AddressBookReader {
public:
    virtual ~AddressBookReader() = default;
    // Every address of the user's books of this kind.
    virtual AddressBookContents read() const = 0;
};

// The readers of every kind of book the desktop may have.
std::vector<std::unique_ptr<AddressBookReader>> desktopAddressBookReaders();

// Reads every desktop book.
AddressBookContents readDesktopAddressBooks();
