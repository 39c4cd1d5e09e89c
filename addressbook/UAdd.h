#pragma once
// TFAdd: the window that adds a contact to the photo address book. Every
// opening starts over: the default picture, empty fields, no photo picked.
// A photo is made from the picked picture only on Ok.

#include "ContactDialog.h"

class TFAdd : public TContactDialog {
    Q_OBJECT
public:
    TFAdd(QWidget* parent, TMlbc& table, std::function<void()> refreshThumb);

    void FAdd_Activate(); // the window opens: start over
    void ThumbnailAddClick() override;
    void xpbtOkClick() override;
    void xpbtHelpClick() override;

    // The picture picked since the window opened (empty: none).
    const QString& PickedPicture() const { return picked_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString picked_;
};
