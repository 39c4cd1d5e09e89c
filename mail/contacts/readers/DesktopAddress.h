#pragma once
// What the desktop's address books hold for the address dialog: one line
// per address (a contact with three addresses gives three lines), and a
// note for every book that could not be read.

#include <QList>
#include <QString>

struct DesktopAddress {
    QString name;    // the contact's display name; may be empty
    QString address; // one e-mail address
    QString book;    // where it came from, shown to the user
};

// Why a book was skipped, for the dialog's text in the user's language.
enum class BookProblem {
    Unreadable, // damaged, or not an address book at all
    NoAccess,   // the file cannot be opened or copied
    TooLarge,   // reading it did not end in time or within its row budget
};

struct AddressBookNote {
    QString book;   // the book (file or address book name) that was skipped
    QString reason; // what went wrong, as the library said it (for the log)
    BookProblem problem = BookProblem::Unreadable;
};

struct AddressBookContents {
    QList<DesktopAddress> addresses;
    QList<AddressBookNote> notes;

    void append(const AddressBookContents& other) {
        addresses += other.addresses;
        notes += other.notes;
    }
};
