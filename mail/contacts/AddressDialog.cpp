/*
 * Shows the addresses an AddressPicker holds as a searchable list and turns the user's pick into
 * chosen(). Contents arrive through addBooks: directly, from a .vcf file the user picks, or from
 * readInBackground once its thread ends. Each arrival merges into the picker, then rebuilds the
 * list and the notes label. Each change of the search text refilters the picker and rebuilds the
 * list. OK is enabled only while a row is current, and OK, Enter or a double click pass that row
 * to chooseRow, which accepts only when the row maps to an address.
 */
#include "AddressDialog.h"

#include "mail/contacts/readers/VCardContacts.h"
#include "platform/widgets/WindowHints.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

AddressDialog::AddressDialog(const AddressDialogTexts& texts, QWidget* parent)
    : QDialog(parent), texts_(texts), search_(new QLineEdit(this)), list_(new QListWidget(this)),
      notes_(new QLabel(this)), busy_(new QProgressBar(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(texts.caption);
    setObjectName(QStringLiteral("AddressDialog"));
    WindowHints::Dialog(this);
    search_->setObjectName(QStringLiteral("edSearch"));
    list_->setObjectName(QStringLiteral("lbAddresses"));
    // Screen readers call the list by what the dialog is for.
    list_->setAccessibleName(texts.caption);
    search_->setAccessibleDescription(texts.searchDescription);
    list_->setAccessibleDescription(texts.listDescription);
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleDescription(texts.okDescription);
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleDescription(texts.cancelDescription);
    notes_->setObjectName(QStringLiteral("lbNotes"));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);
    notes_->hide();
    busy_->setObjectName(QStringLiteral("pbReading"));
    busy_->setRange(0, 0); // no end known: the bar only shows work going on
    busy_->setTextVisible(false);
    busy_->setAccessibleName(texts.reading);
    busy_->hide();
    // Many thousand lines: one height for all spares measuring each.
    list_->setUniformItemSizes(true);
    auto* openFile = new QPushButton(texts.openFile, this);
    openFile->setObjectName(QStringLiteral("xpbOpenVCard"));
    openFile->setAccessibleDescription(texts.openFileDescription);
    // Enter in the list or the search field means OK, never "open a file".
    openFile->setAutoDefault(false);
    // Off until a row is current; the currentRowChanged connection below turns it on once
    // showAddresses selects a row.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);

    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(texts.search, this);
    searchLabel->setBuddy(search_);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(openFile);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(busy_);
    layout->addWidget(list_, 1);
    layout->addWidget(notes_);
    layout->addLayout(buttonRow);
    resize(480, 400);
    // Tab follows the rows: the file button stands left of OK and Cancel.
    setTabOrder(list_, openFile);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        picker_.setSearch(text);
        showAddresses();
    });
    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { buttons_->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { chooseRow(list_->row(item)); });
    // With no current row, currentRow() is -1, which chooseRow turns into no choice, so the dialog
    // stays open.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { chooseRow(list_->currentRow()); });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(openFile, &QPushButton::clicked, this, &AddressDialog::askForVCardFile);
}

void AddressDialog::addBooks(const AddressBookContents& contents) {
    picker_.add(contents);
    showAddresses();
    showNotes();
}

void AddressDialog::readInBackground(std::function<AddressBookContents()> read) {
    // Shared by the worker and the finished handler, so the result outlives the thread's lambda
    // and is read only after the thread has ended.
    auto contents = std::make_shared<AddressBookContents>();
    QThread* thread = QThread::create([read = std::move(read), contents] { *contents = read(); });
    // Counted before the thread starts, so reading() is already true while the bar shows. With two
    // overlapping reads, the first to end takes the count from 2 to 1 and the bar stays up.
    ++pendingReads_;
    busy_->show();
    // Delivered on this dialog's thread, and only while the dialog lives.
    connect(thread, &QThread::finished, this, [this, contents] {
        --pendingReads_;
        busy_->setVisible(reading());
        addBooks(*contents);
    });
    // Nothing else owns the thread: it deletes itself once it has run, whether or not the dialog
    // still lives.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void AddressDialog::openVCardFile(const QString& path) { addBooks(readVCardFile(path)); }

void AddressDialog::askForVCardFile() {
    // An empty path means the user cancelled the file dialog, and nothing is added.
    const QString path = QFileDialog::getOpenFileName(this, texts_.openFile, QString(), texts_.fileFilter);
    if (!path.isEmpty())
        openVCardFile(path);
}

void AddressDialog::showAddresses() {
    QStringList lines;
    lines.reserve(picker_.visibleCount());
    for (qsizetype row = 0; row < picker_.visibleCount(); ++row)
        lines.append(picker_.visibleLine(row));
    // The list is rebuilt whole from the picker's visible rows, so it shows exactly the lines that
    // match the current search.
    list_->clear();
    list_->addItems(lines);
    // Selecting the first row lets Enter choose the top match at once and, through
    // currentRowChanged, enables OK.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void AddressDialog::showNotes() {
    // The heading goes first, then one "book: reason" line per failed book; the label stays hidden
    // while no book has failed.
    QStringList lines{texts_.notRead};
    for (const AddressBookNote& note : picker_.notes())
        lines.append(note.book + QStringLiteral(": ") + problemText(note.problem));
    notes_->setText(lines.join(u'\n'));
    notes_->setVisible(!picker_.notes().isEmpty());
}

QString AddressDialog::problemText(BookProblem problem) const {
    switch (problem) {
    case BookProblem::NoAccess: return texts_.bookNoAccess;
    case BookProblem::TooLarge: return texts_.bookTooLarge;
    // Unreadable shares the fallback below, which also covers any value outside the enum.
    case BookProblem::Unreadable: break;
    }
    return texts_.bookUnreadable;
}

void AddressDialog::chooseRow(int row) {
    // visibleAt maps a list row to the picker's filtered line and gives nothing for a row out of
    // range; chosen_ is overwritten either way.
    chosen_ = picker_.visibleAt(row);
    if (chosen_)
        accept();
}
