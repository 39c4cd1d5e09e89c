#pragma once
// The white strip across the top of a dialog that holds its bold title, as
// every dialog of the program has one. The container and the title keep the
// component names the language files use ("stTitle" for the title).

#include <QIcon>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

struct TitleStrip {
    QFrame* container;
    QLabel* title;
    QHBoxLayout* row; // for a picture beside the title
};

// With an icon, the dialog's picture stands at 32 by 32 left of the title.
TitleStrip MakeTitleStrip(QWidget* window, const char* containerName, const QString& title,
                          const QIcon& icon = QIcon());

// Black on white whatever the desktop's colours, as the title strips and the
// main window's display are.
void PaintWhite(QWidget* strip);
