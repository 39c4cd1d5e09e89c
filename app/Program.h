#pragma once
class QApplication;

// Sets up the program folder and the application, creates every window in
// its order and runs the loop until the main window closes.
int RunProgram(QApplication& app);
