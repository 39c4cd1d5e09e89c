// Program entry: the application, its windows in their order, the loop.
#include "app/Program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return RunProgram(app);
}
