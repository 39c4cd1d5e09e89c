/*
 * Routes the program's messages, errors and yes/no questions through a replaceable UserDialogs
 * object. By default these are message boxes titled with the application name; otherwise they go
 * to whatever install set last.
 */
#include "UserDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxDialogs final : public UserDialogs {
public:
    void message(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    void error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    }
    Answer askYesNo(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QApplication::applicationName(), text) == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
};

UserDialogs* g_installed = nullptr;

} // namespace

UserDialogs& UserDialogs::current() {
    static MessageBoxDialogs real;
    // Installing null returns to the message boxes.
    return g_installed ? *g_installed : real;
}

void UserDialogs::install(UserDialogs* dialogs) {
    g_installed = dialogs;
}
