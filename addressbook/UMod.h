#pragma once
// TFMod: the window that changes the contact selected in the address book
// window. That window fills the photo tile (ThumbnailAdd), edName and
// edMailAddress and puts its table's cursor on the contact before it shows
// this one. A picked picture becomes a photo at once; the old photo goes
// once Ok has saved the table, a photo picked and then given up at once.

#include "ContactDialog.h"

class TFMod : public TContactDialog {
    Q_OBJECT
public:
    TFMod(QWidget* parent, TMlbc& table, std::function<void()> refreshThumb);

    // Fills the window with the contact the table's cursor is on, before
    // it is shown.
    void ShowContact(const ContactFields& contact);

    void ThumbnailAddClick() override;
    void xpbtOkClick() override;
    void xpbtHelpClick() override;

    // Closing without Ok (Cancel, the close box, Escape) gives the change up.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMlbc& table_;
};
