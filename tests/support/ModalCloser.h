#pragma once
// Closes (rejects) every modal dialog that opens while it lives and
// remembers their names, so that a command whose error path opens a dialog
// cannot hang a test.

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class ModalCloser {
public:
    ModalCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown.append(modal->objectName());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start();
    }
    QStringList shown;

private:
    QTimer timer_;
};
