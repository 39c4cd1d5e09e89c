/*
 * Binds F1 to a help button's click through a shortcut owned by the button's window.
 */
#include "HelpKey.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

namespace HelpKey {

void Attach(QAbstractButton* helpButton) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), helpButton->window());
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, helpButton, &QAbstractButton::click);
}

} // namespace HelpKey
