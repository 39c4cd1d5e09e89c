/*
 * Implements the add dialog on top of TContactDialog: each non-spontaneous show resets the tile,
 * the fields and picked_; picking a picture only tries it on the tile; Ok passes the name,
 * address, picked picture and the tile's current file to the shared editing logic.
 */
#include "UAdd.h"

#include "PhotoTile.h"
#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "platform/widgets/UserDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TFAdd::TFAdd(QWidget* parent, TMlbc& table, std::function<void()> refreshThumb)
    : TContactDialog(parent, QStringLiteral("FAdd"), table, std::move(refreshThumb)) {
    setWindowTitle(QStringLiteral("Add a new contact"));
    stTitle->setText(QStringLiteral("Add a new Contact"));
    xpbtOk->setToolTip(QStringLiteral("Add the contact to the address book"));
}

void TFAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring a minimised window, skips the reset, so text already
    // typed survives.
    if (event->spontaneous())
        return;
    FAdd_Activate();
    FormShow();
}

void TFAdd::FAdd_Activate() {
    ThumbnailAdd->SetFileName(PhotoStore::OfProgram().PathOf(PhotoStore::AddPhotoPicture));
    edName->clear();
    edMailAddress->clear();
    picked_.clear();
    edName->setFocus();
}

void TFAdd::ThumbnailAddClick() {
    const QString picture = AskForPicture();
    if (!picture.isEmpty()) {
        // Kept so that a picture the tile cannot read is undone on the tile and never becomes
        // picked_.
        const QString shown = ThumbnailAdd->FileName();
        ThumbnailAdd->SetFileName(picture);
        // Told now rather than on Ok, while the user still has the dialog open.
        if (ThumbnailAdd->ShowsNeutralPicture()) {
            ThumbnailAdd->SetFileName(shown);
            Report({ContactEditing::Problem::PhotoNotMade, picture});
        } else {
            picked_ = picture;
        }
    }
    edName->setFocus();
}

void TFAdd::xpbtOkClick() {
    const ContactEditing::Outcome outcome =
        editing_.Add(edName->text(), edMailAddress->text(), picked_, ThumbnailAdd->FileName());
    // A contact added without its own photo is added all the same.
    if (Report(outcome) || outcome.problem == ContactEditing::Problem::PhotoNotCopied)
        Saved();
}

void TFAdd::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-add.htm")); }
