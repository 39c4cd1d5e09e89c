#pragma once
// What the desktop lets a program do with its own windows. On Wayland a
// program cannot bring back a window of its own that is minimised (only
// the user can), so a window it minimises itself stays minimised.

#include <QString>

class QWidget;

namespace DesktopWindows {

// The rule for a window system, by the toolkit's platform name ("xcb",
// "wayland", "wayland-egl", ...).
bool canRestoreMinimised(const QString& platformName);
// The rule for the window system the program runs on.
bool canRestoreMinimised();

// Brings a window of the program to the front for a later start of the
// program that handed over its activation token (empty when the desktop gave
// none). On Wayland the compositor moves the focus only for a valid token;
// on X11 the window manager decides by its own focus rules.
void activate(QWidget* window, const QString& token);

// Makes the program take the given platform name for the running one;
// an empty name goes back to the real one. For tests.
void assumePlatform(const QString& platformName);

} // namespace DesktopWindows
