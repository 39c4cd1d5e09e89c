// Fuzz target: the vCard reader over bytes from outside (any encoding, any
// line ends), as a .vcf file the user opens or finds in a contact folder.

#include "fuzz/ContactsLibraryLeak.h"
#include "fuzz/FuzzFolder.h"
#include "mail/contacts/readers/VCardContacts.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("vcard") + "in.vcf";
    fuzzfolder::WriteFile(input, data, size);
    const AddressBookContents contents = readVCardFile(QString::fromStdString(input));
    // Every card needs far more bytes than its address, and a file gives
    // addresses or a note, never both.
    if (static_cast<size_t>(contents.addresses.size()) > size ||
        (!contents.addresses.isEmpty() && !contents.notes.isEmpty()))
        __builtin_trap();
    for (const DesktopAddress& address : contents.addresses) {
        if (address.address.isEmpty())
            __builtin_trap();
    }
    return 0;
}
