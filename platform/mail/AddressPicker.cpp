/*
 * Keeps every address from the books added so far, without duplicates and sorted, plus a list of
 * indices of those matching the search text. add and setSearch both end in refilter, so the
 * visible rows always point into the current sorted list.
 */
#include "AddressPicker.h"

#include <QCollator>

#include <algorithm>

namespace {

bool sameEntry(const DesktopAddress& a, const DesktopAddress& b) {
    return a.name == b.name && a.address.compare(b.address, Qt::CaseInsensitive) == 0;
}

} // namespace

void AddressPicker::add(const AddressBookContents& contents) {
    for (const DesktopAddress& address : contents.addresses) {
        // A duplicate has the same name and the same address ignoring case. Entries appended
        // earlier in this loop count too, so a book that lists someone twice yields one entry.
        const bool known = std::any_of(all_.cbegin(), all_.cend(), [&](const DesktopAddress& a) { return sameEntry(a, address); });
        if (!known)
            all_.append(address);
    }
    notes_ += contents.notes;
    // People are looked for by name in the user's own language's order;
    // lines without a name come last, by address.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(all_.begin(), all_.end(), [&](const DesktopAddress& a, const DesktopAddress& b) {
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        if (const int byName = collator.compare(a.name, b.name); byName != 0)
            return byName < 0;
        return collator.compare(a.address, b.address) < 0;
    });
    // The sort moves entries, so the indices in visible_ must be rebuilt.
    refilter();
}

void AddressPicker::setSearch(const QString& text) {
    search_ = text;
    refilter();
}

void AddressPicker::refilter() {
    visible_.clear();
    const QString wanted = search_.trimmed();
    for (qsizetype i = 0; i < all_.size(); ++i) {
        const DesktopAddress& a = all_[i];
        // The search matches any part of the name or the address, ignoring case and surrounding
        // spaces; an empty search shows every entry.
        if (wanted.isEmpty() || a.name.contains(wanted, Qt::CaseInsensitive) || a.address.contains(wanted, Qt::CaseInsensitive))
            visible_.append(i);
    }
}

QString AddressPicker::visibleLine(qsizetype row) const {
    const auto address = visibleAt(row);
    return address ? lineOf(*address) : QString();
}

std::optional<DesktopAddress> AddressPicker::visibleAt(qsizetype row) const {
    if (row < 0 || row >= visible_.size())
        return std::nullopt;
    return all_[visible_[row]];
}

QString AddressPicker::lineOf(const DesktopAddress& address) {
    // Collected addresses often carry the address as their name.
    if (address.name.isEmpty() || address.name.compare(address.address, Qt::CaseInsensitive) == 0)
        return address.address;
    return address.name + QStringLiteral(" <") + address.address + u'>';
}
