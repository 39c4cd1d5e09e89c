#pragma once
// The codec dialog: the user picks the codec of the compression job; "OK"
// stores it as "Compressor"/"Codec" and shows it in the main window's codec
// label, on which the size estimate depends.

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class WindowActivation;

class TFSetCodec : public QDialog {
    Q_OBJECT
public:
    // codecLabel: the main window's label that shows the codec in use.
    TFSetCodec(QWidget* parent, QLabel* codecLabel);

    // The stored codec names, in the order of the radio buttons.
    static const QStringList& codecNames();

    QRadioButton* rbTrue = nullptr;
    QRadioButton* rbGsm = nullptr;
    QRadioButton* rbMP3lq = nullptr;
    QRadioButton* rbMP3mq = nullptr;
    QRadioButton* rbMP3hq = nullptr;
    QRadioButton* rbOpus = nullptr;
    QPushButton* xpbtHelp = nullptr;
    QPushButton* xpbtOK = nullptr;
    QPushButton* xpbtCancel = nullptr;
    QLabel* stTitle = nullptr;

    void FormShow();
    void Cargar();
    void xpbtOKClick();
    void xpbtCancelClick();
    void xpbtHelpClick();

    // The radio buttons in the order of codecNames().
    QList<QRadioButton*> radioButtons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* codecLabel_;
    QButtonGroup* group_ = nullptr;
    WindowActivation* activation_ = nullptr;
};
