#pragma once
// Tells which activations of a window are the program's own: the first one
// after the window was shown, and every return of the focus from another
// window of this program (a dialog, a message box that just closed).
// Returning from another program (the browser showing a help page, the mail
// client) is none of them: the window is as the user left it.

#include <QObject>

class QWidget;

class WindowActivation : public QObject {
public:
    enum class Kind { First, FromOwnWindow, FromOtherProgram, Deactivated };

    explicit WindowActivation(QWidget* window);

    // Called by the window for each QEvent::ActivationChange it receives.
    Kind classify();
    // The window is shown anew: its next activation is the first again.
    void restart() { activatedOnce_ = false; }

private:
    QWidget* window_;
    bool activatedOnce_ = false;
    bool focusWentToOwnWindow_ = false;
};
