#pragma once
// The address dialog: the people of the user's desktop address books in
// one list with a search field; a double click (or OK) chooses the line,
// "Open vCard file..." adds the cards of a file. The logic is AddressPicker's.

#include "AddressDialogTexts.h"
#include "AddressPicker.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QLineEdit;
class QListWidget;
class QDialogButtonBox;

class AddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddressDialog(const AddressDialogTexts& texts, QWidget* parent = nullptr);

    void addBooks(const AddressBookContents& contents);
    // Reads books on a thread of their own while the dialog is open and
    // answers, with a busy bar; their lines join the list once read. A
    // dialog closed before then drops them.
    void readInBackground(std::function<AddressBookContents()> read);
    bool reading() const { return pendingReads_ > 0; }
    // Adds the cards of a .vcf file (what the open button does once the
    // user has picked the file).
    void openVCardFile(const QString& path);
    // The line chosen when the dialog was accepted.
    const std::optional<DesktopAddress>& chosen() const { return chosen_; }

    const AddressPicker& picker() const { return picker_; }

private:
    void showAddresses();
    void showNotes();
    // The user's-language text of why a book was skipped: the library's
    // own message is English.
    QString problemText(BookProblem problem) const;
    void askForVCardFile();
    void chooseRow(int row);

    AddressDialogTexts texts_;
    AddressPicker picker_;
    std::optional<DesktopAddress> chosen_;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* notes_;
    QProgressBar* busy_;
    QDialogButtonBox* buttons_;
    int pendingReads_ = 0;
};
