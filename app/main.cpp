// Program entry: the application, its windows in their order, the loop.
#include "app/Program.h"
#include "platform/SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Read before the toolkit starts: its X11 connection takes the startup
    // notification id out of the environment.
    const QString activationToken = SingleInstance::activationTokenFromEnvironment();
    QApplication app(argc, argv);
    return RunProgram(app, activationToken);
}
