#pragma once
// TFSetMail: the dialog in which the user sets what every sent message
// carries: the subject, the first body line (both stored in the active
// language file, "Misc"/"Subject" and "Misc"/"BodyText", where the send
// command looks them up; in Config.ini while no language file is active),
// and the three "Mail" switches of Config.ini.

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFSetMail : public QDialog {
    Q_OBJECT
public:
    explicit TFSetMail(QWidget* parent = nullptr);

    // Handlers, public so that the window's owner and tests can drive them.
    void FormShow();    // translates the dialog from the active language
    void cargar();      // fills the controls from the stored values
    void xpbtOKClick(); // stores the five values and closes
    void xpbtCancelClick();
    void xpbtHelpClick();

    // The active language file: program folder + "Languages/" + ActiveLanguage.
    static QString LanguageFilePath();
    static bool HasLanguageFile();
    // The texts kept in Config.ini ("Mail"/"Subject", "Mail"/"BodyText")
    // while no language file is active; the built-in texts when none was set.
    static QString StoredSubject(const QString& fallback = {});
    static QString StoredBodyText();

    QFrame* xpContainer;
    QLabel* stTitle;
    QLabel* staticText2;
    QLineEdit* edSubject;
    QLabel* StaticText3;
    QLineEdit* edTextoMail;
    QCheckBox* AutoNewFileCheck;
    QCheckBox* NoticeCheck;
    QCheckBox* usePhotoAddressCheck;
    QPushButton* xpbtHelp;
    QPushButton* xpbtOK;
    QPushButton* xpbtCancel;

protected:
    void showEvent(QShowEvent* event) override;
};
