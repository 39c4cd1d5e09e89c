/*
 * Builds the contact editor window that the add and change windows share: the constructor makes
 * and lays out the controls and wires their signals to the handlers, three of which each subclass
 * supplies. The subclass handlers lean on the protected helpers: AskForPicture to choose a
 * picture, editing_ (a ContactEditing over the owner's table and the program's photo folder) for
 * the work, Report to turn its Outcome into a message and a focus, and Saved to redraw the owner
 * and close with Accepted.
 */
#include "ContactDialog.h"

#include "PhotoTile.h"
#include "i18n/FileTypes.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/handover/MailEncoding.h"
#include "platform/widgets/HelpKey.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Sets a widget's object name and hands the widget back, so each control is made, named and stored
// in one expression.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Puts the system's detail on a line under the message, or leaves the message alone when there is
// no detail.
QString WithDetail(const QString& text, const QString& detail) {
    return detail.isEmpty() ? text : text + QStringLiteral("\n") + detail;
}

} // namespace

TContactDialog::TContactDialog(QWidget* parent, const QString& objectName, TMlbc& table,
                               std::function<void()> refreshThumb)
    : QDialog(parent), editing_(table, PhotoStore::OfProgram()), refreshThumb_(std::move(refreshThumb)) {
    setObjectName(objectName);
    // Fixed size and modal: the window cannot be resized, and the windows behind it take no input
    // while it is open.
    setFixedSize(452, 293);
    setModal(true);
    WindowHints::Dialog(this);

    const TitleStrip strip = MakeTitleStrip(this, "xpContainer", {});
    xpContainer = strip.container;
    stTitle = strip.title;

    ThumbnailAdd = named(new PhotoTile(this, false), "ThumbnailAdd");
    ThumbnailAdd->Describe(QStringLiteral("Photo"), QStringLiteral("Choose a picture file as the contact's photo"));
    lbName = named(new QLabel(QStringLiteral("&Name"), this), "lbName");
    edName = named(new QLineEdit(this), "edName");
    edName->setToolTip(QStringLiteral("The contact's name, shown above the photo"));
    lbMailAddress = named(new QLabel(QStringLiteral("&Email Address"), this), "lbMailAddress");
    edMailAddress = named(new QLineEdit(this), "edMailAddress");
    edMailAddress->setToolTip(QStringLiteral("The address voice messages to this contact are sent to"));
    xpbtMailAddress = named(new QToolButton(this), "xpbtMailAddress");
    xpbtMailAddress->setText(QStringLiteral("..."));
    xpbtMailAddress->setAccessibleName(QStringLiteral("Pick an address"));
    xpbtMailAddress->setToolTip(QStringLiteral("Pick the address from the desktop's address books"));
    xpbtHelp = named(new QPushButton(QStringLiteral("  &Help"), this), "xpbtHelp");
    xpbtHelp->setToolTip(QStringLiteral("Open the help page of this window"));
    xpbtOk = named(new QPushButton(QStringLiteral("&Ok"), this), "xpbtOk");
    xpbtCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "xpbtCancel");
    xpbtCancel->setToolTip(QStringLiteral("Close the window without saving"));
    AFQuickMail1 = new TAFQuickMail(this);
    AFQuickMail1->setObjectName(QStringLiteral("AFQuickMail1"));
    // The & in each label's caption makes Alt plus that letter move the focus to the buddy field.
    lbName->setBuddy(edName);
    lbMailAddress->setBuddy(edMailAddress);
    // As the default button, Ok is pressed by Enter in either field.
    xpbtOk->setDefault(true);

    auto* fields = new QGridLayout;
    // Labels span both columns; only the address row shares its line with the "..." button, and
    // the stretch below keeps the fields at the top.
    fields->addWidget(lbName, 0, 0, 1, 2);
    fields->addWidget(edName, 1, 0, 1, 2);
    fields->addWidget(lbMailAddress, 2, 0, 1, 2);
    fields->addWidget(edMailAddress, 3, 0);
    fields->addWidget(xpbtMailAddress, 3, 1);
    fields->setRowStretch(4, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(ThumbnailAdd, 0, Qt::AlignTop);
    middle->addLayout(fields, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(xpbtHelp);
    buttons->addStretch();
    buttons->addWidget(xpbtOk);
    buttons->addWidget(xpbtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(xpContainer);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // The photo tile, Ok and Help reach the subclass's overrides of the pure virtual handlers.
    connect(ThumbnailAdd, &PhotoTile::clicked, this, [this] { ThumbnailAddClick(); });
    connect(xpbtMailAddress, &QToolButton::clicked, this, &TContactDialog::xpbtMailAddressClick);
    connect(xpbtOk, &QPushButton::clicked, this, [this] { xpbtOkClick(); });
    connect(xpbtCancel, &QPushButton::clicked, this, &TContactDialog::xpbtCancelClick);
    connect(xpbtHelp, &QPushButton::clicked, this, [this] { xpbtHelpClick(); });
    HelpKey::Attach(xpbtHelp);
}

void TContactDialog::FormShow() { ApplyActiveLanguage(this); }

void TContactDialog::xpbtCancelClick() { reject(); }

void TContactDialog::xpbtMailAddressClick() {
    const QString selectByClick =
        LookupMessage(QStringLiteral("Select an address by double click"), QStringLiteral("SelByClick"));
    QStringList to;
    // A false return means nothing came back from the picker: the user is told and put in the
    // address field to type one instead.
    if (!AFQuickMail1->PickAddresses(&to, nullptr, nullptr, 1, selectByClick)) {
        UserDialogs::current().message(this,
                                       LookupMessage(QStringLiteral("No address added"), QStringLiteral("NoAdded")));
        edMailAddress->setFocus();
        return;
    }
    // A pick that succeeded but chose no address repeats the instruction to double click.
    if (to.isEmpty()) {
        UserDialogs::current().message(this, selectByClick);
        return;
    }
    // The field holds the address alone; the picked contact's name fills
    // the name field when the user has not written one.
    const MailHandover::Mailbox picked = MailHandover::splitMailbox(to.constFirst());
    edMailAddress->setText(picked.address);
    if (edName->text().trimmed().isEmpty())
        edName->setText(picked.name);
}

// Each format the image reader can decode becomes a "*.ext" pattern; the patterns, joined with
// spaces, go under the translated "Pictures" label.
QString TContactDialog::PictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return FileTypeFilter(QStringLiteral("Pictures"), QStringLiteral("PicFilter"), patterns.join(u' '));
}

QString TContactDialog::AskForPicture() {
    OpenDialogSetup setup;
    setup.filters = {PictureFilter()};
    // The dialog starts in the user's pictures folder.
    setup.initialFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    setup.previewPictures = true;
    return UserDialogs::current().askOpenFileName(this, setup);
}

// Only Problem::None returns true; every other case shows its message and returns false.
bool TContactDialog::Report(const ContactEditing::Outcome& outcome) {
    using Problem = ContactEditing::Problem;
    UserDialogs& dialogs = UserDialogs::current();
    switch (outcome.problem) {
    case Problem::None: return true;
    case Problem::NoName:
        dialogs.message(this, LookupMessage(QStringLiteral("Please write a  valid name"), QStringLiteral("NoName")));
        edName->setFocus();
        break;
    case Problem::NoMail:
        dialogs.message(this,
                        LookupMessage(QStringLiteral("Please write a valid emailAddress"), QStringLiteral("NoMail")));
        edMailAddress->setFocus();
        break;
    // Both photo problems share one message with the reader's or writer's detail; PhotoNotCopied
    // comes after the contact was already saved.
    case Problem::PhotoNotMade:
    case Problem::PhotoNotCopied:
        dialogs.error(this, WithDetail(LookupMessage(QStringLiteral("This file cannot be used as a photo:"),
                                                     QStringLiteral("PhotoNotMade")),
                                       outcome.detail));
        break;
    case Problem::NotSaved:
        dialogs.error(this, WithDetail(LookupMessage(QStringLiteral("The address book could not be saved:"),
                                                     QStringLiteral("ContactNotSaved")),
                                       outcome.detail));
        break;
    }
    return false;
}

// The owner is redrawn before accept closes the dialog, and only when a redraw callback was given.
void TContactDialog::Saved() {
    if (refreshThumb_)
        refreshThumb_();
    accept();
}
