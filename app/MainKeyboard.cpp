#include "app/MainKeyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QShortcut>
#include <QWidget>

namespace MainKeyboard {

const QList<CommandKeys>& Table() {
    // Esc stops as well as Ctrl+Space: desktops that switch the input
    // method with Ctrl+Space never pass it on.
    static const QList<CommandKeys> table = {
        {"NuevaGrabacion2", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {"SalvarGrabacion1", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"Enviar1", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {"CopyMessage1", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
        {"Salir1", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"AyudaDeParlora1", {QKeySequence(Qt::Key_F1)}},
        {"xpbRec", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"xpbStop", {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Space)}},
        {"xpbPlay", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
    };
    return table;
}

namespace {

// A button's keys are shortcuts of the window: a button's own shortcut is
// its caption's mnemonic, which every change of caption replaces.
void giveButtonKeys(QWidget* window, QAbstractButton* button, const QList<QKeySequence>& keys) {
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}

// The help menu of a button comes up where a right click would bring it,
// through the same context-menu request.
void openFocusedButtonsMenu(QWidget* window) {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || button->window() != window || button->contextMenuPolicy() != Qt::CustomContextMenu)
        return;
    const QPoint centre = button->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &request);
}

} // namespace

void Install(QWidget* window) {
    for (const CommandKeys& command : Table()) {
        QObject* component = window->findChild<QObject*>(QString::fromLatin1(command.component));
        if (auto* action = qobject_cast<QAction*>(component)) {
            action->setShortcuts(command.keys);
            action->setShortcutContext(Qt::WindowShortcut);
        } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
            giveButtonKeys(window, button, command.keys);
        }
    }
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    QObject::connect(menuKey, &QShortcut::activated, window, [window] { openFocusedButtonsMenu(window); });
}

} // namespace MainKeyboard
