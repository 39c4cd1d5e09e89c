/*
 * Builds a title strip for a window: a frame filled with white holds a bold navy label in a
 * horizontal layout. All three are returned, so that the caller can add more widgets to the row.
 */
#include "TitleStrip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

TitleStrip MakeTitleStrip(QWidget* window, const char* containerName, const QString& title) {
    auto* container = new QFrame(window);
    container->setObjectName(QLatin1String(containerName));
    container->setAutoFillBackground(true);
    QPalette white = container->palette();
    white.setColor(QPalette::Window, Qt::white);
    container->setPalette(white);

    auto* label = new QLabel(title, container);
    label->setObjectName(QStringLiteral("stTitle"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(navy);

    auto* row = new QHBoxLayout(container);
    // A stretch of 1 gives the title the spare width, which pushes widgets added later to the
    // right.
    row->addWidget(label, 1);
    return {container, label, row};
}
