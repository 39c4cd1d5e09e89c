#pragma once
// Windows of a fixed size keep the size they were designed with, unless the
// texts of the active language (or a larger font) need more room: then they
// grow to what their layout asks for, so that no caption is cut. They never
// grow wider than the screen, and a window placed where no screen shows it
// whole (a stored position from another screen set-up, a larger scale) is
// pulled back onto one.

#include <QList>
#include <QRect>

class QWidget;

// For a window whose minimum and maximum sizes are equal: the size it had
// at the first call is its designed size; it becomes fixed at the larger of
// that and what its layout and menu bar need now. A window the program
// placed itself (the main window, at its stored position) never grows wider
// than the screen's available width, and is moved as little as it takes for
// the screen to show it whole (or, when it is taller, its top); windows the
// toolkit places (dialogs, centred at each show) are not held to the screen.
// Other windows are left to their layouts.
void FitFixedSizeWindow(QWidget* window);

// The rectangle moved (and, where it is larger, shrunk) as little as it
// takes to lie wholly within one of the available areas: the one it
// overlaps most, or the nearest when it overlaps none. Unchanged when it
// already lies within one, or when no area is known.
QRect KeptOnScreen(const QRect& wanted, const QList<QRect>& availableAreas);
