#pragma once
// The update dialog: asks the product's web server for the current version
// code, compares it with the installed one and offers the download page
// when they differ. Shown modally from "Help" -> "Check For Update".

#include "platform/HTTPGet.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TFCheckUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFCheckUpdate(QWidget* parent);

    QWidget* JvXPContainer1 = nullptr;
    QLabel* stTitle = nullptr;
    QLabel* lbStatus = nullptr;
    QProgressBar* ProgresBar = nullptr;
    QPushButton* xpbtYes = nullptr;
    QPushButton* xpbtNo = nullptr;
    QPushButton* xpbtOk = nullptr;
    // Fetches the version file; its URL is the web site host's version file.
    THTTPGet* WebGet = nullptr;

    void FormShow();
    void FormActivate();
    void WebGetProgress(qint64 TotalSize, qint64 Readed);
    void WebGetDoneFile(const QString& FileName, qint64 FileSize);
    void WebGetError(const THTTPGet::Failure& failure);
    void xpbtYesClick();
    void xpbtNoClick();
    void xpbtOkClick();
    void FormClose();

    // The installed version held while the check runs.
    const QString& InstalledVersion() const { return installedVersion_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTitle();
    void buildButtons();
    // A failed check: the message box, then the dialog closes.
    void tellAndClose(const QString& text);
    // The result's answering button: focused, default, announcing the result.
    void presentResult(QPushButton* answer);
    void withdrawResult();
    struct AnnouncedResult {
        QPushButton* button = nullptr;
        QString description; // the button's own
    };
    AnnouncedResult announced_;
    QString installedVersion_;
    bool checkStarted_ = false;
};
