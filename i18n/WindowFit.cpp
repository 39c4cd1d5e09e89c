#include "i18n/WindowFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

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

QList<QRect> availableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The squared gap between two rectangles, 0 when they touch or overlap.
qint64 gap(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

QRect bestArea(const QRect& wanted, const QList<QRect>& areas) {
    return *std::min_element(areas.cbegin(), areas.cend(), [&wanted](const QRect& a, const QRect& b) {
        const qint64 overlapA = overlap(wanted, a), overlapB = overlap(wanted, b);
        if (overlapA != overlapB)
            return overlapA > overlapB;
        return gap(wanted, a) < gap(wanted, b);
    });
}

// The program placed the window itself (the main window at its stored
// position). A window nobody placed is left to the toolkit, which centres a
// dialog over its owner each time it is shown and stores nothing.
bool isPlaced(const QWidget* window) { return window->isWindow() && window->testAttribute(Qt::WA_Moved); }

} // namespace

QRect KeptOnScreen(const QRect& wanted, const QList<QRect>& availableAreas) {
    if (availableAreas.isEmpty())
        return wanted;
    for (const QRect& area : availableAreas)
        if (area.contains(wanted))
            return wanted;
    const QRect area = bestArea(wanted, availableAreas);
    const QSize size = wanted.size().boundedTo(area.size());
    const int x = std::clamp(wanted.x(), area.x(), area.x() + area.width() - size.width());
    const int y = std::clamp(wanted.y(), area.y(), area.y() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void FitFixedSizeWindow(QWidget* window) {
    if (!window || window->minimumSize() != window->maximumSize())
        return;
    QVariant designed = window->property(kDesignedSize);
    if (!designed.isValid()) {
        designed = window->size();
        window->setProperty(kDesignedSize, designed);
    }
    // The frame (title bar and borders) is on the screen too; it is known
    // once the window has been shown.
    const QSize frame = window->frameSize() - window->size();
    const QSize wanted = designed.toSize().expandedTo(neededSize(window));
    if (!isPlaced(window)) {
        window->setFixedSize(wanted);
        return;
    }
    const QRect onScreen = KeptOnScreen(QRect(window->pos(), wanted + frame), availableAreas());
    // Never wider than the screen: a caption of any length is cut rather
    // than taking the window (and its stored width) off the screen. The
    // height stays what the layout needs.
    window->setFixedSize(onScreen.width() - frame.width(), wanted.height());
    if (onScreen.topLeft() != window->pos())
        window->move(onScreen.topLeft());
}
