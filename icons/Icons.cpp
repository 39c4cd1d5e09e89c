/*
 * Gives each of the program's icons a QIcon built from the Qt resource path ":/icons/" and its SVG
 * file name, and paints such an icon over the whole of a fixed-size widget.
 */
#include "icons/Icons.h"

#include <QPainter>

namespace {

QIcon fromResource(const char* name) { return QIcon(QStringLiteral(":/icons/") + QLatin1String(name)); }

} // namespace

namespace Icons {

QIcon program() { return fromResource("parlora.svg"); }
QIcon speakers() { return fromResource("speakers.svg"); }
QIcon microphone() { return fromResource("microphone.svg"); }
QIcon codec() { return fromResource("codec.svg"); }
QIcon update() { return fromResource("update.svg"); }

} // namespace Icons

IconPicture::IconPicture(const QIcon& icon, QSize size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size) {
    setFixedSize(size);
}

// The widget's rectangle is the size the constructor fixed.
void IconPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    icon_.paint(&painter, rect());
}
