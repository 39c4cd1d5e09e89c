#pragma once
// The boxes a window's title bar offers. The window manager draws them from
// the hints a window sets; these are the two kinds of window the program
// has.

class QWidget;

namespace WindowHints {

// The main window: a close box and a minimise box, no maximise (it has a
// fixed size).
void MainWindow(QWidget* window);

// A dialog: a close box only; it is neither minimised nor maximised.
void Dialog(QWidget* window);

} // namespace WindowHints
