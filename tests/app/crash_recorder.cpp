// The program's main window recording until it is killed, for the crash
// recovery test: opens the window on the program folder given as the only
// argument, presses Rec, says "recording" on its output and runs until a
// signal ends it. Message boxes take their safe answer.
#include "app/UMain.h"
#include "platform/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER\n", argv[0]);
        return 2;
    }
    ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
    ScriptedDialogs dialogs;
    TFMain window;
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.xpbRecClick();
        std::printf("recording\n");
        std::fflush(stdout);
    });
    return app.exec();
}
