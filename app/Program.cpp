#include "app/Program.h"

#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "mail/USetMail.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QTimer>

int RunProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    ProgramFolder::init(QCoreApplication::applicationDirPath());

    TFMain mainWindow;
    Windows::FMain = &mainWindow;
    TFSetMail setMail(&mainWindow);
    Windows::FSetMail = &setMail;
    TFSetCodec setCodec(&mainWindow, mainWindow.lbCodec);
    Windows::FSetCodec = &setCodec;

    mainWindow.show();
    // For the start-up benchmark: end as soon as the window is on screen.
    if (qEnvironmentVariableIsSet("PARLORA_QUIT_AFTER_SHOW"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int status = app.exec();
    Windows::FSetCodec = nullptr;
    Windows::FSetMail = nullptr;
    Windows::FMain = nullptr;
    return status;
}
