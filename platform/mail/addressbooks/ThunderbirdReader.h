#pragma once
// One Thunderbird address book file, opened read-only through SQLite so
// that a running Thunderbird is never disturbed. A contact is read from its
// "_vCard" property (Thunderbird 102 and later keep every address there),
// else from the older PrimaryEmail / SecondEmail properties. A locked or
// damaged file gives a note instead of addresses.

#include "DesktopAddress.h"

namespace Thunderbird {

AddressBookContents readAddressBook(const QString& file);

} // namespace Thunderbird
