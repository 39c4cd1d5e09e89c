#pragma once
// What the two contact editor windows (TFAdd, TFMod) share: their controls
// (photo tile, name and address fields, the "..." button that picks an
// address from the desktop's address books, Help / Ok / Cancel), the
// translation when shown, and the messages. Each window adds what happens
// on a pick of a photo and on Ok; the work itself is ContactEditing's.

#include "ContactEditing.h"

#include <QDialog>

#include <functional>

class PhotoTile;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TAFQuickMail;
class TMlbc;

class TContactDialog : public QDialog {
    Q_OBJECT
public:
    // table: the address book window's table (not owned); refreshThumb: the
    // address book window's redraw, called once the table was saved.
    TContactDialog(QWidget* parent, const QString& objectName, TMlbc& table, std::function<void()> refreshThumb);

    QFrame* xpContainer;
    QLabel* stTitle;
    PhotoTile* ThumbnailAdd;
    QLabel* lbName;
    QLineEdit* edName;
    QLabel* lbMailAddress;
    QLineEdit* edMailAddress;
    QToolButton* xpbtMailAddress;
    QPushButton* xpbtHelp;
    QPushButton* xpbtOk;
    QPushButton* xpbtCancel;
    TAFQuickMail* AFQuickMail1;

    // Handlers, public so that the owner and tests can drive them.
    void FormShow(); // translates the window from the active language
    void xpbtMailAddressClick();
    void xpbtCancelClick();
    virtual void ThumbnailAddClick() = 0;
    virtual void xpbtOkClick() = 0;
    virtual void xpbtHelpClick() = 0;

    // The open dialog's file type: the pictures that can be read, such as
    // "Pictures (*.bmp *.gif *.jpeg *.jpg *.png ...)".
    static QString PictureFilter();

protected:
    // Runs the open dialog (pictures previewed); the chosen file or empty.
    QString AskForPicture();
    // Tells the user what went wrong and puts the focus where it can be
    // mended. True when there was nothing to tell.
    bool Report(const ContactEditing::Outcome& outcome);
    void Saved();

    ContactEditing editing_;

private:
    std::function<void()> refreshThumb_;
};
