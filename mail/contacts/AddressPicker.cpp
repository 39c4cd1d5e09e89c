#include "AddressPicker.h"

#include <QCollator>

#include <algorithm>
#include <vector>

namespace {

// The same person from two books: the same name and the same address,
// whatever the address's case.
QString keyOf(const DesktopAddress& address) { return address.name + QChar(0) + address.address.toCaseFolded(); }

// The user's language's order of names. The C locale (no language set)
// would compare code points and put "Émile" after "Zoë"; without a
// language the common order of the Latin letters is meant.
QCollator userCollator() {
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A line with the collation keys it sorts by: the keys are made once per
// line, not again in each of the n log n comparisons.
struct SortEntry {
    bool nameless;
    QCollatorSortKey name;
    QCollatorSortKey address;
    qsizetype index;
};

} // namespace

void AddressPicker::add(const AddressBookContents& contents) {
    all_.reserve(all_.size() + contents.addresses.size());
    for (const DesktopAddress& address : contents.addresses) {
        const QString key = keyOf(address);
        if (known_.contains(key))
            continue;
        known_.insert(key);
        all_.append(address);
    }
    notes_ += contents.notes;
    sortByName();
    refilter();
}

// People are looked for by name in the user's own language's order; lines
// without a name come last, by address.
void AddressPicker::sortByName() {
    const QCollator collator = userCollator();
    std::vector<SortEntry> entries;
    entries.reserve(all_.size());
    for (qsizetype i = 0; i < all_.size(); ++i)
        entries.push_back(
            {all_[i].name.isEmpty(), collator.sortKey(all_[i].name), collator.sortKey(all_[i].address), i});
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.nameless != b.nameless)
            return b.nameless;
        if (const int byName = a.name.compare(b.name); byName != 0)
            return byName < 0;
        return a.address.compare(b.address) < 0;
    });
    QList<DesktopAddress> sorted;
    sorted.reserve(all_.size());
    for (const SortEntry& entry : entries)
        sorted.append(std::move(all_[entry.index]));
    all_ = std::move(sorted);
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
        if (wanted.isEmpty() || a.name.contains(wanted, Qt::CaseInsensitive) ||
            a.address.contains(wanted, Qt::CaseInsensitive))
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
