// Windows of a fixed size fitted to their texts: they grow for a longer
// caption, but never past the screen, and a window placed where no screen
// shows it whole is pulled back onto one.
#include "i18n/WindowFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A fixed-size window of the main window's designed size with one label.
struct FixedWindow {
    QWidget window;
    QLabel* label = new QLabel(QStringLiteral("Codec"));

    FixedWindow() {
        (new QVBoxLayout(&window))->addWidget(label);
        window.setFixedSize(368, 274);
    }
};

// A translator's caption of a few hundred characters once made the main
// window 32,767 pixels wide, a size that was then stored for good.
TEST(FitFixedSizeWindow, ALongCaptionNeverMakesTheWindowWiderThanTheScreen) {
    FixedWindow w;
    w.window.move(150, 150); // as the main window is, from its stored place
    w.label->setText(QString(3000, u'W'));
    FitFixedSizeWindow(&w.window);
    EXPECT_LE(w.window.width(), Available().width());
    EXPECT_GT(w.window.width(), 368) << "it still grows as far as the screen lets it";
}

TEST(FitFixedSizeWindow, AShortCaptionKeepsTheDesignedSize) {
    FixedWindow w;
    FitFixedSizeWindow(&w.window);
    EXPECT_EQ(w.window.size(), QSize(368, 274));
}

// A position read from the settings (the window was moved there) that the
// screen does not show whole: the window is pulled back, as little as it
// takes. At 200 % a 1280x800 screen is 640x400 for the toolkit (the
// .scale200 run), and the designed position 150,150 already runs past its
// bottom.
TEST(FitFixedSizeWindow, AWindowPlacedOffTheScreenIsPulledBackOntoIt) {
    const QRect screen = Available();
    struct Case {
        const char* what;
        QPoint placed;
    };
    const Case cases[] = {
        {"the designed position", {150, 150}},
        {"far beyond the bottom right", {screen.right() + 5000, screen.bottom() + 5000}},
        {"above and left of the screen", {screen.left() - 3000, screen.top() - 2000}},
        {"half past the right edge", {screen.right() - 100, screen.top() + 10}},
    };
    for (const Case& c : cases) {
        FixedWindow w;
        w.window.move(c.placed);
        FitFixedSizeWindow(&w.window);
        EXPECT_TRUE(screen.contains(w.window.geometry())) << c.what << ": " << w.window.x() << "," << w.window.y();
        if (screen.contains(QRect(c.placed, QSize(368, 274))))
            EXPECT_EQ(w.window.pos(), c.placed) << c.what << ": a window the screen shows whole stays where it is";
    }
}

// A window nobody placed (a dialog) is left to the toolkit, which centres
// it over its owner when it is shown; it grows as its texts need.
TEST(FitFixedSizeWindow, AWindowNobodyPlacedIsNotMoved) {
    FixedWindow w;
    w.label->setText(QString(3000, u'W'));
    FitFixedSizeWindow(&w.window);
    EXPECT_FALSE(w.window.testAttribute(Qt::WA_Moved));
    EXPECT_GE(w.window.width(), w.window.minimumSizeHint().width());
}

TEST(KeptOnScreen, PullsARectangleOntoTheScreenItOverlapsMostOrTheNearest) {
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* what;
        QRect wanted, kept;
    };
    const Case cases[] = {
        {"wholly on the first screen", {150, 150, 368, 274}, {150, 150, 368, 274}},
        {"wholly on the second screen", {2000, 500, 368, 274}, {2000, 500, 368, 274}},
        {"past the first screen's bottom", {150, 700, 368, 274}, {150, 526, 368, 274}},
        {"across both, more on the second", {1200, 100, 368, 274}, {1280, 100, 368, 274}},
        {"across both, more on the first", {1000, 100, 368, 274}, {912, 100, 368, 274}},
        {"where a screen unplugged since was", {5000, 3000, 368, 274}, {2832, 806, 368, 274}},
        {"left of every screen", {-900, 100, 368, 274}, {0, 100, 368, 274}},
        {"larger than any screen", {10, 10, 32767, 274}, {1280, 10, 1920, 274}},
        {"taller than the first screen", {10, 10, 368, 900}, {10, 0, 368, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptOnScreen(c.wanted, screens), c.kept) << c.what;
    EXPECT_EQ(KeptOnScreen(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10)) << "no screen known: left as it is";
}

} // namespace
