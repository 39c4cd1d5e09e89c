/*
 * Lets the user pick one mail recipient from the photo address book. Showing the dialog translates
 * it, reloads the contact table through pages_ (which works on MLB) and draws page 1, and paging
 * redraws the tiles. A click on a tile with a contact appends that contact's EMail cell to the
 * mail component's To list and accepts the dialog.
 */
#include "addressbook/USendMail.h"

#include "addressbook/ContactText.h"
#include "addressbook/ContactTileGrid.h"
#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"
#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "platform/QtSafeFile.h"
#include "platform/widgets/HelpKey.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFSendMail::TFSendMail(QWidget* parent, TAFQuickMail& mail) : QDialog(parent), mail_(mail) {
    setObjectName(QStringLiteral("FSendMail"));
    setWindowTitle(QStringLiteral("Send Mail To: (Click on the photo)"));
    setModal(true);
    WindowHints::Dialog(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    const TitleStrip strip = MakeTitleStrip(this, "xpContainer", QStringLiteral("Select Send mail to..."));
    stTitle = strip.title;
    column->addWidget(strip.container);
    tiles_ = new ContactTileGrid(this, false);
    Thumbnail = tiles_->Thumbnail;
    column->addWidget(tiles_, 1);

    const PageButtons bottom = MakePageButtons(this, "<<<   &Previous");
    xpbtHelp = bottom.help;
    xpbtPrevious = bottom.previous;
    xpbtNext = bottom.next;
    column->addLayout(bottom.row);

    // Space or Enter on a tile picks its contact, as a click does.
    connect(tiles_, &ContactTileGrid::tileClicked, this, &TFSendMail::ThumbnailClick);
    connect(xpbtHelp, &QPushButton::clicked, this, &TFSendMail::xpbtHelpClick);
    connect(xpbtPrevious, &QPushButton::clicked, this, &TFSendMail::xpbtPreviousClick);
    connect(xpbtNext, &QPushButton::clicked, this, &TFSendMail::xpbtNextClick);
    HelpKey::Attach(xpbtHelp);

    // The dialog is at least 635 by 413, and larger when the layout's minimum needs more.
    setFixedSize(QSize(635, 413).expandedTo(minimumSizeHint()));
}

void TFSendMail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show asked for by the program reloads; un-minimizing keeps the page that is shown.
    if (event->spontaneous())
        return;
    // Translated first, so that the tiles speak the language just loaded.
    FormShow();
    Activate();
    // Ready to pick with the arrows and Enter.
    Thumbnail[0]->setFocus();
}

void TFSendMail::Activate() {
    // The table is reopened on every show, so contacts saved in the address book in the meantime
    // appear.
    pages_.Open(files::LocalName(PhotoStore::OfProgram().TablePath()));
    RefreshThumb();
}

void TFSendMail::FormShow() { ApplyActiveLanguage(this); }

void TFSendMail::RefreshThumb() {
    pages_.Refresh();
    // Button states follow the page just refreshed; on the last page, for example, Next is
    // disabled.
    tiles_->ShowPage(pages_.Shown(), PhotoStore::OfProgram());
    xpbtNext->setEnabled(pages_.CanGoNext());
    xpbtPrevious->setEnabled(pages_.CanGoPrevious());
}

void TFSendMail::ThumbnailClick(int tile) {
    const std::optional<int> row = pages_.RowOfTile(tile);
    // There is no row when the tile shows no contact, such as the empty tiles on a last page.
    if (!row) {
        UserDialogs::current().message(this,
                                       LookupMessage(QStringLiteral("No User Selected"), QStringLiteral("NoUserSel")));
        return;
    }
    // GetField reads the row under the cursor, so the cursor must be moved first.
    MLB.MoveToRow(*row);
    mail_.ToEmail.append(CellText(MLB.GetField("EMail")));
    // The dialog is accepted rather than just closed, so the caller can tell a pick from a cancel.
    accept();
}

void TFSendMail::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-sendmail.htm")); }

void TFSendMail::xpbtPreviousClick() {
    pages_.Previous();
    RefreshThumb();
}

void TFSendMail::xpbtNextClick() {
    pages_.Next();
    RefreshThumb();
}
