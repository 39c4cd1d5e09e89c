/*
 * Builds one reader for each kind of desktop address book and runs them in a fixed order:
 * Thunderbird, then Evolution, then contact folders. Every reader's addresses and notes are
 * concatenated into one result.
 */
#include "AddressBookReader.h"

// Each reader, defined in its own file of this folder.
std::unique_ptr<AddressBookReader> makeThunderbirdReader();
std::unique_ptr<AddressBookReader> makeEvolutionReader();
std::unique_ptr<AddressBookReader> makeContactFolderReader();

std::vector<std::unique_ptr<AddressBookReader>> desktopAddressBookReaders() {
    std::vector<std::unique_ptr<AddressBookReader>> readers;
    readers.push_back(makeThunderbirdReader());
    readers.push_back(makeEvolutionReader());
    readers.push_back(makeContactFolderReader());
    return readers;
}

AddressBookContents readDesktopAddressBooks() {
    AddressBookContents all;
    // Duplicates across readers stay in the result.
    for (const auto& reader : desktopAddressBookReaders())
        all.append(reader->read());
    return all;
}
