// Puts the file named on its command line on the clipboard of the display
// it runs on, says "ready", and keeps the clipboard until it is ended: the
// owner that an X11 clipboard reader asks.
#include "platform/FileHandOff.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    FileHandOff::putOnClipboard({QString::fromLocal8Bit(argv[1])});
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
