// main() for test binaries that exercise Qt code: a QApplication lives for
// the whole run, offscreen unless the environment asks for a display.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    // A first run takes the language of the machine and of the desktop
    // session: tests start from none (English), whatever machine runs them,
    // and set their own where they need one.
    qputenv("LANG", "C");
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("XDG_CONFIG_DIRS", "/nonexistent/parlora-tests/xdg");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
