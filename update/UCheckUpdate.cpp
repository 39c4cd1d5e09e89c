#include "update/UCheckUpdate.h"

#include "i18n/IniLang.h"
#include "icons/Icons.h"
#include "platform/DesktopOpener.h"
#include "platform/HTTPGet.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"
#include "update/UpdateCheck.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kInitialProgress = 10;

QString webSiteHost() { return QStringLiteral(PARLORA_WEBSITE_HOST); }

} // namespace

TFCheckUpdate::TFCheckUpdate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FCheckUpdate"));
    setWindowTitle(QStringLiteral("Check for updates"));
    setModal(true);
    setFixedSize(331, 236);
    WindowHints::Dialog(this);

    auto* column = new QVBoxLayout(this);
    buildTitle();
    column->addWidget(JvXPContainer1);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setWordWrap(true);
    column->addWidget(lbStatus, 1);

    ProgresBar = new QProgressBar(this);
    ProgresBar->setObjectName(QStringLiteral("ProgresBar"));
    ProgresBar->setTextVisible(false);
    ProgresBar->setValue(kInitialProgress);
    ProgresBar->setAccessibleName(QStringLiteral("Download progress"));
    column->addWidget(ProgresBar);
    buildButtons();

    WebGet = new THTTPGet(this);
    WebGet->setObjectName(QStringLiteral("WebGet"));
    WebGet->URL = UpdateCheck::VersionFileAddress(webSiteHost());
    WebGet->AcceptTypes = QStringLiteral("*/*");
    WebGet->Agent = QStringLiteral("UtilMind HTTPGet");
    WebGet->UseCache = false;
    connect(WebGet, &THTTPGet::OnProgress, this, &TFCheckUpdate::WebGetProgress);
    connect(WebGet, &THTTPGet::OnDoneFile, this, &TFCheckUpdate::WebGetDoneFile);
    connect(WebGet, &THTTPGet::OnError, this, &TFCheckUpdate::WebGetError);
}

void TFCheckUpdate::buildTitle() {
    const TitleStrip strip =
        MakeTitleStrip(this, "JvXPContainer1", QStringLiteral("Checking for updates"), Icons::update());
    JvXPContainer1 = strip.container;
    stTitle = strip.title;
}

void TFCheckUpdate::buildButtons() {
    // Each button comes with what a screen reader says it does; the
    // language file replaces these texts.
    auto makeButton = [this](const char* name, const char* caption, const char* description,
                             void (TFCheckUpdate::*handler)()) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleDescription(QString::fromUtf8(description));
        button->hide();
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    xpbtYes = makeButton("xpbtYes", "&Yes", "Opens the download page of the new version", &TFCheckUpdate::xpbtYesClick);
    xpbtNo =
        makeButton("xpbtNo", "&No", "Closes the window without opening the download page", &TFCheckUpdate::xpbtNoClick);
    xpbtOk = makeButton("xpbtOk", "&Ok", "Closes the window", &TFCheckUpdate::xpbtOkClick);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(xpbtYes);
    row->addWidget(xpbtNo);
    row->addWidget(xpbtOk);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void TFCheckUpdate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFCheckUpdate::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TFCheckUpdate::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFCheckUpdate::FormShow() {
    checkStarted_ = false;
    ApplyActiveLanguage(this);
}

// Runs once per showing: the window regains the focus many times (after
// switching programs, for instance), and each check is one transfer.
void TFCheckUpdate::FormActivate() {
    if (checkStarted_)
        return;
    checkStarted_ = true;
    lbStatus->setText(LookupMessage(QStringLiteral("Conecting with server"), QStringLiteral("Update1")));
    installedVersion_ = UpdateCheck::InstalledVersion();
    WebGet->FileName = UpdateCheck::VersionFile();
    WebGet->GetFile();
}

void TFCheckUpdate::WebGetProgress(qint64 TotalSize, qint64 Readed) {
    lbStatus->setText(LookupMessage(QStringLiteral("Getting data"), QStringLiteral("Update2")));
    ProgresBar->setMaximum(int(TotalSize));
    ProgresBar->setValue(int(Readed));
}

void TFCheckUpdate::WebGetDoneFile(const QString& FileName, qint64) {
    ProgresBar->setMaximum(100);
    ProgresBar->setValue(100);
    lbStatus->setText(LookupMessage(QStringLiteral("Done"), QStringLiteral("Update3")));
    const std::optional<QString> published = UpdateCheck::TakeVersionLine(FileName);
    if (!published) {
        tellAndClose(UpdateCheck::UnreadableAnswerText());
        return;
    }
    const UpdateCheck::Outcome outcome = UpdateCheck::Compare(installedVersion_, *published);
    lbStatus->setText(outcome.status);
    xpbtYes->setVisible(outcome.newVersion);
    xpbtNo->setVisible(outcome.newVersion);
    xpbtOk->setVisible(!outcome.newVersion);
    presentResult(outcome.newVersion ? xpbtYes : xpbtOk);
}

// The buttons appear only with the result, after the focus has settled on
// the dialog itself: the answering button takes it, so that Enter answers,
// and carries the result in its description, since a screen reader speaks
// the focused control and its description, not a label that changed
// beside it. Readers that listen for alerts hear the result as one.
void TFCheckUpdate::presentResult(QPushButton* answer) {
    answer->setDefault(true);
    announced_ = {answer, answer->accessibleDescription()};
    answer->setAccessibleDescription(lbStatus->text() + u'\n' + announced_.description);
    answer->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent alert(lbStatus, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// The next check starts without a result: the answering button gets back
// its own description.
void TFCheckUpdate::withdrawResult() {
    if (!announced_.button)
        return;
    announced_.button->setDefault(false);
    announced_.button->setAccessibleDescription(announced_.description);
    announced_ = {};
}

void TFCheckUpdate::WebGetError(const THTTPGet::Failure& failure) { tellAndClose(UpdateCheck::FailureText(failure)); }

void TFCheckUpdate::tellAndClose(const QString& text) {
    UserDialogs::current().error(this, text);
    reject();
}

void TFCheckUpdate::xpbtYesClick() {
    DesktopOpener::current().openUrl(QUrl(UpdateCheck::DownloadPage(webSiteHost())));
    accept();
}

void TFCheckUpdate::xpbtNoClick() { reject(); }

void TFCheckUpdate::xpbtOkClick() { accept(); }

// A transfer still running is stopped: its answer would otherwise arrive
// on the hidden dialog, or as an error box after the user has gone on.
void TFCheckUpdate::FormClose() {
    WebGet->Abort();
    checkStarted_ = false;
    withdrawResult();
    xpbtOk->hide();
    xpbtYes->hide();
    xpbtNo->hide();
    ProgresBar->setMaximum(100);
    ProgresBar->setValue(kInitialProgress);
}
