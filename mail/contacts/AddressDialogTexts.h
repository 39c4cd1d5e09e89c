#pragma once

#include <QString>

// The texts of the address dialog, in the user's language.
struct AddressDialogTexts {
    QString caption;
    QString search = QStringLiteral("Search:");
    QString openFile = QStringLiteral("Open vCard file...");
    QString fileFilter = QStringLiteral("vCard files (*.vcf *.vcard)");
    // What a screen reader says of the busy bar while the books are read.
    QString reading = QStringLiteral("Reading the address books...");
    // Heads the list of address books that could not be read.
    QString notRead = QStringLiteral("These address books could not be read:");
    // Why a book was skipped, after its name.
    QString bookUnreadable = QStringLiteral("damaged, or not an address book");
    QString bookNoAccess = QStringLiteral("the file cannot be opened");
    QString bookTooLarge = QStringLiteral("reading it took too long; the file may be damaged");
    // What a screen reader says the search field, the list and the buttons do.
    QString searchDescription = QStringLiteral("Shows only the addresses that contain this text");
    QString listDescription =
        QStringLiteral("The people of your address books; Enter or a double click chooses the selected one");
    QString openFileDescription = QStringLiteral("Adds the addresses of a vCard file to the list");
    QString okDescription = QStringLiteral("Chooses the selected address");
    QString cancelDescription = QStringLiteral("Closes the window without choosing an address");
};
