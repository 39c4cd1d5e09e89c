#include "i18n/WindowFit.h"

#include <QLayout>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kDesignedSize = "parloraDesignedSize";

// The room the window's content needs. A menu bar that lacks room folds
// its menus behind an extension button, so its layout minimum says nothing
// about its titles: it needs its full one-row width.
QSize neededSize(QWidget* window) {
    // Texts changed a moment ago: the layouts forget the sizes they know
    // before they are asked (they would learn them only at the next turn
    // of the event loop).
    for (QLayout* layout : window->findChildren<QLayout*>())
        layout->invalidate();
    QSize needed = window->minimumSizeHint();
    for (QMenuBar* bar : window->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        needed.setWidth(qMax(needed.width(), bar->sizeHint().width()));
    return needed;
}

} // namespace

void FitFixedSizeWindow(QWidget* window) {
    if (!window || window->minimumSize() != window->maximumSize())
        return;
    QVariant designed = window->property(kDesignedSize);
    if (!designed.isValid()) {
        designed = window->size();
        window->setProperty(kDesignedSize, designed);
    }
    window->setFixedSize(designed.toSize().expandedTo(neededSize(window)));
}
