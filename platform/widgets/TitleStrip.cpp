/*
 * Builds a dialog's title strip: a white frame holding an optional 32 by 32 icon and a bold navy
 * title in one row.
 */
#include "TitleStrip.h"

#include "icons/Icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

void PaintWhite(QWidget* strip) {
    // Without background filling, the frame would not paint its Window colour and the palette
    // change would not show.
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(white);
}

TitleStrip MakeTitleStrip(QWidget* window, const char* containerName, const QString& title, const QIcon& icon) {
    auto* container = new QFrame(window);
    container->setObjectName(QLatin1String(containerName));
    PaintWhite(container);

    auto* label = new QLabel(title, container);
    label->setObjectName(QStringLiteral("stTitle"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(navy);

    auto* row = new QHBoxLayout(container);
    if (!icon.isNull())
        row->addWidget(new IconPicture(icon, QSize(32, 32), container));
    // Stretch 1 gives the title all the spare width, keeping it beside the icon.
    row->addWidget(label, 1);
    return {container, label, row};
}
