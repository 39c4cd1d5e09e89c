#pragma once
// Makes a widget a place to drag the message from: a press and a move past
// the desktop's drag distance start a drag of what the source gives (the
// message as a file), copied into whatever takes it.

#include <QObject>
#include <QPoint>

#include <functional>

class QMimeData;
class QWidget;

class MessageDragSource : public QObject {
public:
    // message: the data to drag, made when the drag starts (owned by the
    // drag); nullptr when there is nothing to drag.
    MessageDragSource(QWidget* widget, std::function<QMimeData*()> message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    std::function<QMimeData*()> message_;
    QPoint pressedAt_;
    bool pressed_ = false;
};
