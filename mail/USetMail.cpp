/*
 * Dialog for the subject and body of the voice mails and three mail options. Each show applies the
 * active language and then loads the values in cargar; OK writes them back and accepts, while
 * Cancel writes nothing. The two texts live in the Misc section of the active language file when
 * that file exists, and otherwise in the Mail section of Config.ini. The options always live in
 * Config.ini's Mail section as "0" or "1". Config.ini is reached through a new SettingsFile for
 * each batch of reads or writes.
 */
#include "USetMail.h"

#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "i18n/SettingsFile.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/HelpKey.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/WindowHints.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// kMisc is the texts' section in a language file; kMail is the section in Config.ini.
const QString kMisc = QStringLiteral("Misc");
const QString kMail = QStringLiteral("Mail");

// Names the widget and returns it, so a control is made and named in one expression.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Each call makes a new SettingsFile on Config.ini in the program folder.
SettingsFile config() { return SettingsFile(ProgramFolder::resolve(QStringLiteral("Config.ini"))); }

// A stored text is one INI line: line breaks become blanks.
QString oneLine(QString text) {
    // A CR LF pair gives two blanks: "Hi\r\nthere" becomes "Hi  there".
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The language name comes from Config.ini; only its final component is
// taken, as the message lookup does, so it cannot point outside the
// Languages folder.
QString languageFileName(const QString& name) {
    // Cuts after the later of the last '/' and '\\'. With neither, -1 + 1 keeps the whole name;
    // "Lang/../German.ini" gives "German.ini", and a trailing separator gives an empty name.
    const QString last = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    // A bare "." or ".." would name the Languages folder or its parent, so it counts as no
    // language.
    return last == QLatin1String(".") || last == QLatin1String("..") ? QString() : last;
}

} // namespace

TFSetMail::TFSetMail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSetMail"));
    setWindowTitle(QStringLiteral("Mail text"));
    // English texts and a fixed size here; the active language is applied at each show.
    setFixedSize(452, 293);
    setModal(true);
    WindowHints::Dialog(this);

    const TitleStrip strip = MakeTitleStrip(this, "xpContainer", QStringLiteral("Texts of the voice mails"));
    xpContainer = strip.container;
    stTitle = strip.title;

    staticText2 = named(new QLabel(QStringLiteral("&Subjet Text"), this), "staticText2");
    edSubject = named(new QLineEdit(this), "edSubject");
    StaticText3 = named(new QLabel(QStringLiteral("&Body Text"), this), "StaticText3");
    edTextoMail = named(new QLineEdit(this), "edTextoMail");
    AutoNewFileCheck =
        named(new QCheckBox(QStringLiteral("&Open new file after mail was sent"), this), "AutoNewFileCheck");
    NoticeCheck =
        named(new QCheckBox(QStringLiteral("&Not send Parlora notice with mails  :- ("), this), "NoticeCheck");
    usePhotoAddressCheck =
        named(new QCheckBox(QStringLiteral("&Use Parlora Photo Address Book"), this), "usePhotoAddressCheck");
    xpbtHelp = named(new QPushButton(QStringLiteral("  &Help"), this), "xpbtHelp");
    xpbtOK = named(new QPushButton(QStringLiteral("OK"), this), "xpbtOK");
    xpbtCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "xpbtCancel");
    // Enter in an edit field presses OK.
    xpbtOK->setDefault(true);
    // The captions' mnemonics lead to the fields, and screen readers call
    // the fields by them.
    staticText2->setBuddy(edSubject);
    StaticText3->setBuddy(edTextoMail);
    // What a screen reader says each control does; the language file
    // replaces these texts.
    edSubject->setAccessibleDescription(QStringLiteral("Subject of the voice mails you send"));
    edTextoMail->setAccessibleDescription(QStringLiteral("Text of the voice mails you send"));
    AutoNewFileCheck->setAccessibleDescription(
        QStringLiteral("After a mail is sent, the recording is cleared for a new message"));
    NoticeCheck->setAccessibleDescription(
        QStringLiteral("Leaves out the lines about Parlora at the end of your mails"));
    usePhotoAddressCheck->setAccessibleDescription(
        QStringLiteral("Choose the receivers of a mail in the Parlora photo address book"));
    xpbtHelp->setAccessibleDescription(QStringLiteral("Opens the help page of this window (F1)"));
    xpbtOK->setAccessibleDescription(QStringLiteral("Stores the texts and options and closes the window"));
    xpbtCancel->setAccessibleDescription(QStringLiteral("Closes the window without keeping the changes"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(xpbtHelp);
    buttons->addStretch();
    buttons->addWidget(xpbtOK);
    buttons->addWidget(xpbtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(xpContainer);
    layout->addWidget(staticText2);
    layout->addWidget(edSubject);
    layout->addWidget(StaticText3);
    layout->addWidget(edTextoMail);
    layout->addWidget(AutoNewFileCheck);
    layout->addWidget(NoticeCheck);
    layout->addWidget(usePhotoAddressCheck);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(xpbtOK, &QPushButton::clicked, this, &TFSetMail::xpbtOKClick);
    connect(xpbtCancel, &QPushButton::clicked, this, &TFSetMail::xpbtCancelClick);
    connect(xpbtHelp, &QPushButton::clicked, this, &TFSetMail::xpbtHelpClick);
    HelpKey::Attach(xpbtHelp);
}

QString TFSetMail::LanguageFilePath() {
    // Empty when ActiveLanguage has no usable last component; whether the path exists is left to
    // HasLanguageFile.
    const QString name = languageFileName(ActiveLanguage);
    if (name.isEmpty())
        return {};
    return ProgramFolder::resolve(QStringLiteral("Languages/") + name);
}

void TFSetMail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Texts and options are reloaded at every show, so edits dropped by Cancel are replaced by the
    // stored values the next time.
    FormShow();
    cargar();
}

void TFSetMail::FormShow() { ApplyActiveLanguage(this); }

// Without a language file the texts are kept in Config.ini, where the send
// command takes them as the defaults of its message lookup (so they are
// sent exactly while no language file is loaded). A file made here instead
// would hold nothing but these two keys and, once loaded, would blank
// every other text of the program.
bool TFSetMail::HasLanguageFile() {
    const QString languageFile = LanguageFilePath();
    // A path naming a folder counts as no file.
    return !languageFile.isEmpty() && QFileInfo(languageFile).isFile();
}

QString TFSetMail::StoredSubject(const QString& fallback) {
    return config().read(kMail, QStringLiteral("Subject"), fallback);
}

QString TFSetMail::StoredBodyText() {
    return config().read(kMail, QStringLiteral("BodyText"), QStringLiteral("Hello, open the voice file."));
}

void TFSetMail::cargar() {
    // A missing key in the language file shows "-"; missing keys in Config.ini give the stored
    // defaults.
    if (HasLanguageFile()) {
        const SettingsFile language(LanguageFilePath());
        edSubject->setText(language.read(kMisc, QStringLiteral("Subject"), QStringLiteral("-")));
        edTextoMail->setText(language.read(kMisc, QStringLiteral("BodyText"), QStringLiteral("-")));
    } else {
        edSubject->setText(StoredSubject());
        edTextoMail->setText(StoredBodyText());
    }

    const SettingsFile settings = config();
    // The box means leave the notice out, so it is ticked only when Notice is exactly "0"; a
    // missing key reads "1", which leaves it unticked.
    NoticeCheck->setChecked(settings.read(kMail, QStringLiteral("Notice"), QStringLiteral("1")) == QLatin1String("0"));
    // These two are ticked only for exactly "1"; missing keys read "0".
    AutoNewFileCheck->setChecked(settings.read(kMail, QStringLiteral("AutoNewFile"), QStringLiteral("0")) ==
                                 QLatin1String("1"));
    usePhotoAddressCheck->setChecked(settings.read(kMail, QStringLiteral("UsePRLAddressBook"), QStringLiteral("0")) ==
                                     QLatin1String("1"));
}

void TFSetMail::xpbtOKClick() {
    // A file that cannot be written keeps the values for this run and says so.
    SettingsFile texts = HasLanguageFile() ? SettingsFile(LanguageFilePath()) : config();
    // The same test as in cargar picks the file and section, so OK writes where the next show
    // reads; an absent language file is not created.
    const QString section = HasLanguageFile() ? kMisc : kMail;
    texts.write(section, QStringLiteral("Subject"), oneLine(edSubject->text()));
    texts.write(section, QStringLiteral("BodyText"), oneLine(edTextoMail->text()));
    SettingsFile settings = config();
    // Inverted as on loading: a ticked NoticeCheck stores "0".
    settings.write(kMail, QStringLiteral("Notice"),
                   NoticeCheck->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    settings.write(kMail, QStringLiteral("AutoNewFile"),
                   AutoNewFileCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    settings.write(kMail, QStringLiteral("UsePRLAddressBook"),
                   usePhotoAddressCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Closes only after all five values are written.
    accept();
}

void TFSetMail::xpbtCancelClick() { reject(); }

// Opens this dialog's own help page by name.
void TFSetMail::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-setmail.htm")); }
