#pragma once
// Windows of a fixed size keep the size they were designed with, unless the
// texts of the active language (or a larger font) need more room: then they
// grow to what their layout asks for, so that no caption is cut.

class QWidget;

// For a window whose minimum and maximum sizes are equal: the size it had
// at the first call is its designed size; it becomes fixed at the larger of
// that and what its layout and menu bar need now. Other windows are left
// to their layouts.
void FitFixedSizeWindow(QWidget* window);
