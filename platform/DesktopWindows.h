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
// none). On Wayland the compositor moves the focus only for a valid token.
// On X11 the token is the later start's startup notification id: the window
// carries it (_NET_STARTUP_ID), which lets the window manager's focus rules
// count the activation as the user's, and the desktop is told that the start
// is over, so its busy cursor ends.
void activate(QWidget* window, const QString& token);

// The startup notification message that ends a start ("remove: ID=...");
// an id with blanks, quotes or backslashes is quoted as the message format
// asks.
QByteArray startupRemoveMessage(const QString& id);

// Makes the program take the given platform name for the running one;
// an empty name goes back to the real one. For tests.
void assumePlatform(const QString& platformName);

} // namespace DesktopWindows
