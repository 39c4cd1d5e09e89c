#pragma once
// One Thunderbird address book file, read from a private copy (with its
// -wal file) so that a running Thunderbird neither blocks the reader nor is
// disturbed, and nothing in the profile changes. A contact is read from its
// "_vCard" property (Thunderbird 102 and later keep every address there),
// else from the older PrimaryEmail / SecondEmail properties. A missing or
// damaged file gives a note instead of addresses.

#include "DesktopAddress.h"

#include <QtGlobal>

#include <chrono>

namespace Thunderbird {

// How much of one book is read at most. A crafted file can make the query
// run for ever (a view named "properties" that recurses without end) or
// give rows and values without end; the defaults are far beyond what a
// real book of a hundred thousand contacts needs.
struct ReadLimits {
    std::chrono::milliseconds time{10000};
    qint64 rows = 5'000'000;
    qint64 bytes = qint64(512) << 20; // of every value read together
};

AddressBookContents readAddressBook(const QString& file, const ReadLimits& limits = {});

} // namespace Thunderbird
