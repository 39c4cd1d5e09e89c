#pragma once
class QApplication;
class QString;

// Sets up the program folder and the application, creates every window in
// its order and runs the loop until the main window closes. The activation
// token is the desktop's for this start (SingleInstance), read before the
// application was made.
int RunProgram(QApplication& app, const QString& activationToken);
