#include "app/Program.h"

#include "app/Config.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "mail/USetMail.h"
#include "platform/ProgramFolder.h"
#include "platform/UserDialogs.h"
#include "update/UCheckUpdate.h"

#include <QApplication>

int RunProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    ProgramFolder::init(QCoreApplication::applicationDirPath());
    if (!Config::recordRunningVersion())
        UserDialogs::current().error(nullptr, QStringLiteral("The program's version cannot be written into %1.")
                                                  .arg(ProgramFolder::resolve(QStringLiteral("Config.ini"))));

    TFMain mainWindow;
    Windows::FMain = &mainWindow;
    TFSetMail setMail(&mainWindow);
    Windows::FSetMail = &setMail;
    TFSetCodec setCodec(&mainWindow, mainWindow.lbCodec);
    Windows::FSetCodec = &setCodec;
    TFCheckUpdate checkUpdate(&mainWindow);
    Windows::FCheckUpdate = &checkUpdate;

    // For the start-up benchmark: end as soon as the window is on screen.
    if (qEnvironmentVariableIsSet("PARLORA_QUIT_AFTER_SHOW"))
        QObject::connect(&mainWindow, &TFMain::firstPainted, &app, &QCoreApplication::quit);
    mainWindow.show();
    const int status = app.exec();
    Windows::FCheckUpdate = nullptr;
    Windows::FSetCodec = nullptr;
    Windows::FSetMail = nullptr;
    Windows::FMain = nullptr;
    return status;
}
