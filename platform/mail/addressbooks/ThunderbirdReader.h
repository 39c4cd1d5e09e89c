#pragma once
// One Thunderbird address book file, read from a private copy (with its
// -wal file) so that a running Thunderbird neither blocks the reader nor is
// disturbed, and nothing in the profile changes. A contact is read from its
// "_vCard" property (Thunderbird 102 and later keep every address there),
// else from the older PrimaryEmail / SecondEmail properties. A missing or
// damaged file gives a note instead of addresses.

#include "DesktopAddress.h"

namespace Thunderbird {

AddressBookContents readAddressBook(const QString& file);

} // namespace Thunderbird
