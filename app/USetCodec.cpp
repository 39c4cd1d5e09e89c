/*
 * Builds and runs the modal codec dialog: six exclusive radio buttons, one per entry of
 * codecNames(), with Help, OK and Cancel below. Showing the dialog applies the active language and
 * checks the button of the stored codec. Coming back to it from another window of the program
 * loads the stored codec again, with WindowActivation telling the cases apart. OK writes the
 * checked codec's name to the configuration and into the main window's label, then accepts. A
 * button's position in radioButtons() is its index in codecNames(), so both lists must keep the
 * same order.
 */
#include "app/USetCodec.h"

#include "app/Config.h"
#include "app/WindowActivation.h"
#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "icons/Icons.h"
#include "platform/widgets/HelpKey.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/WindowHints.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// A function-local static: the list is built on the first call, and the returned reference stays
// valid for the program's life.
const QStringList& TFSetCodec::codecNames() {
    static const QStringList names = {QStringLiteral("DSP TrueSpeech"), QStringLiteral("GSM 6.10"),
                                      QStringLiteral("MP3 LQ"),         QStringLiteral("MP3 MQ"),
                                      QStringLiteral("MP3 HQ"),         QStringLiteral("Opus (voice)")};
    return names;
}

TFSetCodec::TFSetCodec(QWidget* parent, QLabel* codecLabel) : QDialog(parent), codecLabel_(codecLabel) {
    setObjectName(QStringLiteral("FSetCodec"));
    setWindowTitle(QStringLiteral("Codec"));
    setModal(true);
    setFixedSize(452, 293);
    WindowHints::Dialog(this);
    activation_ = new WindowActivation(this);

    auto* column = new QVBoxLayout(this);
    const TitleStrip strip =
        MakeTitleStrip(this, "xpContainer", QStringLiteral("Select compressor codec"), Icons::codec());
    stTitle = strip.title;
    column->addWidget(strip.container);

    // A QButtonGroup is exclusive by default, so at most one of the six radio buttons is checked
    // at any time.
    group_ = new QButtonGroup(this);
    // Each control comes with what a screen reader says it does; the
    // language file replaces these texts.
    auto makeRadio = [this, column](const char* name, const char* caption, const char* description) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), this);
        radio->setObjectName(QString::fromUtf8(name));
        radio->setAccessibleDescription(QString::fromUtf8(description));
        group_->addButton(radio);
        column->addWidget(radio);
        return radio;
    };
    // The order of creation sets only the layout; the mapping from a button to a codec name comes
    // from radioButtons().
    rbTrue = makeRadio("rbTrue", "DSP Group &TrueSpeech  ( 1,0 Kb x Second )", "The smallest files for speech");
    rbGsm = makeRadio("rbGsm", "&GSM  6.10  ( 1,6 Kb x Second )", "Small files that most desktop players open");
    rbMP3lq =
        makeRadio("rbMP3lq", "MP3  &Low Quality  ( 1,0 Kb x Second )", "Small files that play on nearly every device");
    rbMP3mq =
        makeRadio("rbMP3mq", "MP3  &Medium Quality  ( 2,0 Kb x Second )", "Clearer speech in files twice as large");
    rbMP3hq = makeRadio("rbMP3hq", "MP3  H&igh Quality ( 3,0 Kb x Second )", "The best sound in the largest files");
    rbOpus = makeRadio("rbOpus", "&Opus (voice)  ( 1,4 Kb x Second )",
                       "Clear speech in small files for messengers, browsers and phones");

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char* name, const char* caption, const char* description) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleDescription(QString::fromUtf8(description));
        buttons->addWidget(button);
        return button;
    };
    xpbtHelp = makeButton("xpbtHelp", "  &Help", "Opens the help page of this window (F1)");
    buttons->addStretch(1);
    xpbtOK = makeButton("xpbtOK", "OK", "Uses the chosen codec from now on and closes the window");
    xpbtCancel = makeButton("xpbtCancel", "Cancel", "Closes the window and keeps the codec you had");
    column->addLayout(buttons);
    // Enter confirms the choice, as Esc cancels it.
    xpbtOK->setDefault(true);

    connect(xpbtOK, &QPushButton::clicked, this, &TFSetCodec::xpbtOKClick);
    connect(xpbtCancel, &QPushButton::clicked, this, &TFSetCodec::xpbtCancelClick);
    connect(xpbtHelp, &QPushButton::clicked, this, &TFSetCodec::xpbtHelpClick);
    HelpKey::Attach(xpbtHelp);
}

// Same order as codecNames(); Cargar and xpbtOKClick index both lists with the same i.
QList<QRadioButton*> TFSetCodec::radioButtons() const { return {rbTrue, rbGsm, rbMP3lq, rbMP3mq, rbMP3hq, rbOpus}; }

void TFSetCodec::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when the dialog is restored after
    // being minimised. Only a show made by the program restarts activation tracking and reloads
    // the stored codec, so a restored dialog keeps an unsaved choice.
    if (!event->spontaneous()) {
        // Restarted first, so the activation that follows this show counts as First, which
        // changeEvent ignores. Without it, it could be taken as FromOwnWindow, left over from
        // before the last hide.
        activation_->restart();
        FormShow();
    }
}

// The stored codec is loaded when the dialog is shown and again when the
// focus comes back from another window of the program; coming back from
// another program (the help page in the browser) keeps the user's choice.
void TFSetCodec::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // classify must see every ActivationChange, deactivations included, because the deactivation
    // is what records where the focus went.
    if (event->type() == QEvent::ActivationChange && activation_->classify() == WindowActivation::Kind::FromOwnWindow)
        Cargar();
}

void TFSetCodec::FormShow() {
    ApplyActiveLanguage(this);
    Cargar();
}

void TFSetCodec::Cargar() {
    const QString stored =
        Config::read(QStringLiteral("Compressor"), QStringLiteral("Codec"), QStringLiteral("DSP TrueSpeech"));
    // indexOf gives -1 for a name not in the list; then no button changes and the previous check
    // stays. Example: "GSM 6.10" gives index 1, and rbGsm is checked.
    const qsizetype index = codecNames().indexOf(stored);
    if (index >= 0)
        radioButtons()[index]->setChecked(true);
}

void TFSetCodec::xpbtOKClick() {
    const QList<QRadioButton*> radios = radioButtons();
    // The group is exclusive, so at most one pass writes. With no button checked, nothing is
    // stored, the label keeps its text, and the dialog still closes as accepted.
    for (qsizetype i = 0; i < radios.size(); ++i) {
        if (!radios[i]->isChecked())
            continue;
        Config::write(QStringLiteral("Compressor"), QStringLiteral("codec"), codecNames()[i]);
        // codecLabel_ may be null; then only the configuration changes.
        if (codecLabel_)
            codecLabel_->setText(codecNames()[i]);
    }
    accept();
}

void TFSetCodec::xpbtCancelClick() { reject(); }

void TFSetCodec::xpbtHelpClick() { OpenHelpPage(QStringLiteral("pp-setcodec.htm")); }
