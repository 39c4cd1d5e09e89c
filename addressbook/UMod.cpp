/*
 * Edits one existing contact through editing_: the caller fills the fields with ShowContact and
 * places the table's cursor, the show begins the edit on that row, and picking, Ok and closing
 * each report back through it.
 */
#include "UMod.h"

#include "PhotoTile.h"
#include "addressbook/storage/mlbc.h"
#include "i18n/HelpPages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TFMod::TFMod(QWidget* parent, TMlbc& table, std::function<void()> refreshThumb)
    : TContactDialog(parent, QStringLiteral("FMod"), table, std::move(refreshThumb)), table_(table) {
    setWindowTitle(QStringLiteral("Modify Data"));
    stTitle->setText(QStringLiteral("Edit Contact Data"));
    xpbtOk->setToolTip(QStringLiteral("Save the changes to the contact"));
}

void TFMod::ShowContact(const ContactFields& contact) {
    ThumbnailAdd->SetFileName(contact.photoFile);
    edName->setText(contact.name);
    edMailAddress->setText(contact.mailAddress);
}

void TFMod::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as un-minimizing, must not begin the edit again.
    if (event->spontaneous())
        return;
    // The row and the photo are read now, so ShowContact and the cursor move must come before
    // show().
    editing_.BeginModify(table_.Engine().CurrentRow(), ThumbnailAdd->FileName());
    FormShow();
    edName->setFocus();
}

void TFMod::ThumbnailAddClick() {
    const QString picture = AskForPicture();
    if (!picture.isEmpty() && Report(editing_.PickPhoto(picture)))
        ThumbnailAdd->SetFileName(editing_.ShownPhoto());
    edName->setFocus();
    edName->selectAll();
}

void TFMod::xpbtOkClick() {
    if (Report(editing_.Modify(edName->text(), edMailAddress->text())))
        Saved();
}

void TFMod::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-mod.htm")); }

void TFMod::reject() {
    // The edit is given up before the window closes.
    editing_.CancelModify();
    TContactDialog::reject();
}
