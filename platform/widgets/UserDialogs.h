#pragma once
// Message boxes as the program's logic asks for them. Windows and commands
// call these instead of QMessageBox directly, so that tests can answer them
// from a script without a screen.

#include <QString>
#include <QStringList>

class QWidget;

// How a save dialog is set up. Filters are "description (*.ext)" entries;
// selectedFilter counts from 1.
struct SaveDialogSetup {
    QStringList filters;
    QString defaultSuffix;
    int selectedFilter = 1;
    QString initialFolder;
    QString fileName;
};

// How an open dialog is set up. Filters are "description (*.ext)" entries.
struct OpenDialogSetup {
    QString title;
    QStringList filters;
    QString initialFolder;
    // Shows the picture of the file under the cursor beside the list.
    bool previewPictures = false;
};

class UserDialogs {
public:
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UserDialogs() = default;

    // A message with an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // An error message with an OK button (shown with the error icon).
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A question answered Yes or No.
    virtual Answer askYesNo(QWidget* parent, const QString& text) = 0;
    // A question answered by one of the buttons, given by their captions:
    // the index of the button chosen. The safe one (the answer that loses
    // nothing) is the default button and the answer when the box is closed
    // or Escape pressed.
    virtual int askChoice(QWidget* parent, const QString& text, const QStringList& buttons, int safe) = 0;
    // A question with the question icon, answered OK or Cancel.
    virtual Answer askOkCancel(QWidget* parent, const QString& text) = 0;
    // A save dialog that asks before overwriting; the chosen full file name
    // (the default suffix added when the user typed none), or empty when
    // the user cancelled.
    virtual QString askSaveFileName(QWidget* parent, const SaveDialogSetup& setup) = 0;
    // An open dialog for one existing file; its full name, or empty when the
    // user cancelled.
    virtual QString askOpenFileName(QWidget* parent, const OpenDialogSetup& setup) = 0;

    // The dialogs in use: the real message boxes unless a test installed others.
    static UserDialogs& current();
    // Installs dialogs (not owned); nullptr brings back the real ones.
    static void install(UserDialogs* dialogs);
};
