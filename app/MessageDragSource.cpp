/*
 * Turns a widget into a drag source through an event filter installed by the constructor. A left
 * press records where it happened, and the first move far enough from it asks the callback for
 * data and runs a copy drag. The filter object is the widget's child.
 */
#include "app/MessageDragSource.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

MessageDragSource::MessageDragSource(QWidget* widget, std::function<QMimeData*()> message)
    : QObject(widget), widget_(widget), message_(std::move(message)) {
    widget_->installEventFilter(this);
}

bool MessageDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Any other button clears the flag, so only a left press can start a drag.
        pressed_ = mouse->button() == Qt::LeftButton;
        pressedAt_ = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: pressed_ = false; break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is summed over both axes: with a drag distance of 10, a move of (6, 5)
        // gives 11 and starts the drag, while (4, 5) gives 9 and does not.
        if (!pressed_ ||
            (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            break;
        // Cleared first so that moves after the drag ends start no second drag until a new press.
        pressed_ = false;
        if (QMimeData* data = message_()) {
            auto* drag = new QDrag(widget_);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
        }
        // The move is consumed even when the callback gave no data.
        return true;
    }
    default: break;
    }
    return false;
}
