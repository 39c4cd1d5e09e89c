#pragma once
// What the address dialog shows and does, without the widget: every
// address of the desktop's books sorted by name, a search that keeps the
// lines whose name or address contains the text, the notes of the books
// that could not be read, and the chosen line.

#include "mail/contacts/readers/DesktopAddress.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AddressPicker {
public:
    // Adds the contents of more books (a .vcf file the user opened); the
    // same name and address from two books show once.
    void add(const AddressBookContents& contents);

    void setSearch(const QString& text);
    const QString& search() const { return search_; }

    // The lines that match the search, in order.
    qsizetype visibleCount() const { return visible_.size(); }
    QString visibleLine(qsizetype row) const;
    std::optional<DesktopAddress> visibleAt(qsizetype row) const;

    const QList<AddressBookNote>& notes() const { return notes_; }

    // "Name <address>", or the address alone when there is no other name.
    static QString lineOf(const DesktopAddress& address);

private:
    void sortByName();
    void refilter();

    QList<DesktopAddress> all_;
    // Name and case-folded address of every line in all_, to find the
    // same line from another book at once.
    QSet<QString> known_;
    QList<qsizetype> visible_;
    QList<AddressBookNote> notes_;
    QString search_;
};
