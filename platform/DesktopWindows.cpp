#include "DesktopWindows.h"

#include <QGuiApplication>
#include <QWidget>

namespace DesktopWindows {
namespace {

QString g_assumedPlatform;

} // namespace

bool canRestoreMinimised(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

bool canRestoreMinimised() {
    return canRestoreMinimised(g_assumedPlatform.isEmpty() ? QGuiApplication::platformName() : g_assumedPlatform);
}

void activate(QWidget* window, const QString& token) {
    // Qt's xdg-shell integration takes the token from the environment at the
    // window's next activation request (and removes it there).
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void assumePlatform(const QString& platformName) {
    g_assumedPlatform = platformName;
}

} // namespace DesktopWindows
