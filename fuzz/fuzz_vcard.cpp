// Fuzz target: the vCard reader over bytes from outside (any encoding, any
// line ends), as a .vcf file the user opens or finds in a contact folder.

#include "fuzz/FuzzFolder.h"
#include "platform/mail/addressbooks/VCardContacts.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The contacts library leaks a parse buffer on some malformed cards (in
// e_vcard_get_attribute, called by e_contact_get); the leak is the
// library's, and the unit tests' suppressions let it pass as well. The
// library has no frame pointers: only the slow unwinder sees its frames.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libebook-contacts-1.2.so\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzfolder::Work("vcard") + "in.vcf";
    fuzzfolder::WriteFile(input, data, size);
    const AddressBookContents contents = readVCardFile(QString::fromStdString(input));
    // Every card needs far more bytes than its address, and a file gives
    // addresses or a note, never both.
    if (static_cast<size_t>(contents.addresses.size()) > size || (!contents.addresses.isEmpty() && !contents.notes.isEmpty()))
        __builtin_trap();
    for (const DesktopAddress& address : contents.addresses) {
        if (address.address.isEmpty())
            __builtin_trap();
    }
    return 0;
}
