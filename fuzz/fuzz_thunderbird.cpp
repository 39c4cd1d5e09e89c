// Fuzz target: the Thunderbird address book reader over a file from
// outside, as abook.sqlite in a profile. A crafted schema (views that
// recurse, values that grow) must end within the reader's limits, which are
// tight here so that many inputs run.

#include "fuzz/FuzzFolder.h"
#include "platform/mail/addressbooks/ThunderbirdReader.h"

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
    const std::string input = fuzzfolder::Work("thunderbird") + "abook.sqlite";
    fuzzfolder::WriteFile(input, data, size);
    const Thunderbird::ReadLimits limits{std::chrono::milliseconds(250), 20000, 4 << 20};
    const AddressBookContents contents = Thunderbird::readAddressBook(QString::fromStdString(input), limits);
    // A book gives its addresses or one note, never part of both.
    if (contents.notes.size() > 1 || (!contents.notes.isEmpty() && !contents.addresses.isEmpty()))
        __builtin_trap();
    return 0;
}
