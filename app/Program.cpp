#include "app/Program.h"

#include "app/UMain.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

int RunProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    ProgramFolder::init(QCoreApplication::applicationDirPath());
    TFMain FMain;
    FMain.show();
    return app.exec();
}
