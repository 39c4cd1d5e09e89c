#pragma once
// F1, the desktop's key for help, in a window with a help button: the key
// clicks the button, so both open the same page through the same handler.

class QAbstractButton;

namespace HelpKey {

// F1 anywhere in the button's window clicks the button (when it is shown
// and enabled, as a click of the mouse would).
void Attach(QAbstractButton* helpButton);

} // namespace HelpKey
