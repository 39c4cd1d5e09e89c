#include "DesktopWindows.h"

#include <QGuiApplication>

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

void assumePlatform(const QString& platformName) {
    g_assumedPlatform = platformName;
}

} // namespace DesktopWindows
