#include "app/MainKeyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QShortcut>
#include <QWidget>

namespace MainKeyboard {

namespace {

// The desktop's keys for a standard command, or the fallback where the
// desktop has none (no Quit key under a Windows-like key scheme).
QList<QKeySequence> standardOr(QKeySequence::StandardKey command, QKeySequence fallback) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    return keys.isEmpty() ? QList<QKeySequence>{fallback} : keys;
}

// The buttons whose command a menu item runs too, and that item.
struct ButtonItem {
    const char* button;
    const char* item;
};
constexpr ButtonItem kButtonItems[] = {
    {"xpbDelete", "NuevaGrabacion2"},
    {"xpbSave", "SalvarGrabacion1"},
    {"xpbSend", "Enviar1"},
};

// The dynamic property of a button that holds the key text last added to
// its tooltip.
constexpr const char* kShownKeysProperty = "shownKeys";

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

const QList<CommandKeys>& Table() {
    // Esc stops as well as Ctrl+Space: desktops that switch the input
    // method with Ctrl+Space never pass it on.
    static const QList<CommandKeys> table = {
        {"NuevaGrabacion2", standardOr(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N))},
        {"SalvarGrabacion1", standardOr(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S))},
        {"Enviar1", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {"CopyMessage1", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
        {"Salir1", standardOr(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q))},
        {"AyudaDeParlora1", standardOr(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1))},
        {"xpbRec", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"xpbStop", {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Space)}},
        {"xpbPlay", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
    };
    return table;
}

QList<QKeySequence> KeysShownFor(const QString& buttonName) {
    QString component = buttonName;
    for (const ButtonItem& pair : kButtonItems)
        if (buttonName == QLatin1String(pair.button))
            component = QLatin1String(pair.item);
    for (const CommandKeys& command : Table())
        if (component == QLatin1String(command.component))
            return command.keys;
    return {};
}

QString HintWithKeys(const QString& hint, const QList<QKeySequence>& keys) {
    if (keys.isEmpty())
        return hint;
    return hint + QStringLiteral(" (") + keys.constFirst().toString(QKeySequence::NativeText) + u')';
}

void ShowKeysInHints(QWidget* window) {
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        const QList<QKeySequence> keys = KeysShownFor(button->objectName());
        if (keys.isEmpty())
            continue;
        // A language without this hint left the tooltip as it was, with the
        // key text of the earlier language at its end.
        QString hint = button->toolTip();
        const QString shown = button->property(kShownKeysProperty).toString();
        if (!shown.isEmpty() && hint.endsWith(shown))
            hint.chop(shown.size());
        const QString withKeys = HintWithKeys(hint, keys);
        button->setToolTip(withKeys);
        button->setProperty(kShownKeysProperty, withKeys.mid(hint.size()));
    }
}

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
