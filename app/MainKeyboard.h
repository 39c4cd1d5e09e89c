#pragma once
// The main window without a mouse: the standard keys of its commands and
// the keyboard road to the buttons' help menu. A key runs exactly what its
// menu item or button runs: it triggers that item or clicks that button.

#include <QKeySequence>
#include <QList>

class QWidget;

namespace MainKeyboard {

// A command's keys, by the object name of its menu item or button; the
// first key of a menu item is shown beside its caption.
struct CommandKeys {
    const char* component;
    QList<QKeySequence> keys;
};

const QList<CommandKeys>& Table();

// Gives the window's menu items and buttons their keys (see Table), and
// Shift+F10 opens the help menu of the focused button, as a right click
// on it does.
void Install(QWidget* window);

} // namespace MainKeyboard
