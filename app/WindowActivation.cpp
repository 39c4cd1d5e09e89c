#include "app/WindowActivation.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

WindowActivation::WindowActivation(QWidget* window) : QObject(window), window_(window) {}

WindowActivation::Kind WindowActivation::classify() {
    if (!window_->isActiveWindow()) {
        // Which window took the focus is known only once it has it: none of
        // ours when another program did.
        QTimer::singleShot(0, this, [this] { focusWentToOwnWindow_ = QApplication::activeWindow() != nullptr; });
        return Kind::Deactivated;
    }
    const bool first = !activatedOnce_;
    const bool fromOwnWindow = focusWentToOwnWindow_;
    activatedOnce_ = true;
    focusWentToOwnWindow_ = false;
    if (first)
        return Kind::First;
    return fromOwnWindow ? Kind::FromOwnWindow : Kind::FromOtherProgram;
}
