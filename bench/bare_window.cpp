// The yardstick for the program's start-up time: a bare Qt window program
// that shows one main window with one line of text (so that, like any
// window with text, it loads its fonts) and ends as soon as it is on screen.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

// Ends the program at its first paint, as the program itself does when
// benchmarked.
class BareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* event) override {
        QMainWindow::paintEvent(event);
        QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setCentralWidget(new QLabel(QStringLiteral("New File -> Rec")));
    window.resize(368, 274);
    window.show();
    return app.exec();
}
