// Fuzz target: the Thunderbird address book reader over a file from
// outside, as abook.sqlite in a profile. A crafted schema (views that
// recurse, values that grow) must end within the reader's limits, which are
// tight here so that many inputs run.

#include "fuzz/ContactsLibraryLeak.h"
#include "fuzz/FuzzFolder.h"
#include "mail/contacts/readers/ThunderbirdReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("thunderbird") + "abook.sqlite";
    fuzzfolder::WriteFile(input, data, size);
    const Thunderbird::ReadLimits limits{std::chrono::milliseconds(250), 20000, 4 << 20};
    const AddressBookContents contents = Thunderbird::readAddressBook(QString::fromStdString(input), limits);
    // A book gives its addresses or one note, never part of both.
    if (contents.notes.size() > 1 || (!contents.notes.isEmpty() && !contents.addresses.isEmpty()))
        __builtin_trap();
    return 0;
}
