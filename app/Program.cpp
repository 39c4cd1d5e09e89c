#include "app/Program.h"

#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

int RunProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    ProgramFolder::init(QCoreApplication::applicationDirPath());

    TFMain mainWindow;
    Windows::FMain = &mainWindow;
    TFSetCodec setCodec(&mainWindow, mainWindow.lbCodec);
    Windows::FSetCodec = &setCodec;

    mainWindow.show();
    const int status = app.exec();
    Windows::FSetCodec = nullptr;
    Windows::FMain = nullptr;
    return status;
}
