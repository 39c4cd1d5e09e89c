#pragma once
// The main window without a mouse: the standard keys of its commands and
// the keyboard road to the buttons' help menu. A key runs exactly what its
// menu item or button runs: it triggers that item or clicks that button.

#include <QKeySequence>
#include <QList>
#include <QString>

class QWidget;

namespace MainKeyboard {

// A command's keys, by the object name of its menu item or button; the
// first key of a menu item is shown beside its caption.
struct CommandKeys {
    const char* component;
    QList<QKeySequence> keys;
};

// The keys of each command. Where the desktop has a standard key for the
// command (New, Save, Quit, Help), its keys come first, so that a desktop
// which changes them is followed.
const QList<CommandKeys>& Table();

// The keys a button's tooltip names: its own, or those of the menu item
// that runs the same command (Save, Send, New for Delete); empty for a
// button without keys.
QList<QKeySequence> KeysShownFor(const QString& buttonName);

// A hint followed by the first of the keys in the desktop's spelling, in
// the language of Qt's texts: "Rec file (Ctrl+R)", "Aufnahme starten
// (Strg+R)". The hint alone when there are no keys.
QString HintWithKeys(const QString& hint, const QList<QKeySequence>& keys);

// Gives the window's menu items and buttons their keys (see Table), and
// Shift+F10 opens the help menu of the focused button, as a right click
// on it does.
void Install(QWidget* window);

// Adds each button's keys to its tooltip. Run again after every change of
// language: a key added earlier is replaced, not repeated.
void ShowKeysInHints(QWidget* window);

} // namespace MainKeyboard
