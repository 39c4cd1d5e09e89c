/*
 * Implements the photo tile: it holds a picture decoded for the tile's picture area in device
 * pixels, paints it centred under an optional title, and turns mouse, key and context-menu input
 * into its signals. LoadPicture runs from the constructor, from SetFileName and on a screen
 * change, so picture_ and neutral_ follow fileName_ at the current scale. The first tile
 * constructed installs an accessibility factory for the whole process, which presents every tile
 * to screen readers as a pressable button whose checked state follows the selection while the tile
 * is selectable.
 */
#include "PhotoTile.h"

#include "PhotoStore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

// Gap on each side of the tile's contents; sizeHint counts it twice per dimension, so a tile is
// 120 + 2 * 3 = 126 pixels wide.
constexpr int kMargin = 3;

// A tile as a screen reader meets it: a button that can be pressed, and,
// where tiles are selected, checked while selected.
class PhotoTileAccessible : public QAccessibleWidget {
public:
    explicit PhotoTileAccessible(PhotoTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    // Checkable only while selectable, and checked only while both selectable and selected, so a
    // tile that is not selectable never reports checked, even with selected_ set.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* shown = static_cast<const PhotoTile*>(widget());
        state.checkable = shown->Selectable();
        state.checked = shown->Selectable() && shown->Selected();
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    // A screen reader's press goes through Click, so it emits clicked() exactly like a mouse
    // click; other actions go to the base class.
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<PhotoTile*>(widget())->Click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks the factory for each object by class name; nullptr for anything else lets Qt use its
// default interfaces.
QAccessibleInterface* accessibleTile(const QString& className, QObject* object) {
    if (className == u"PhotoTile")
        if (auto* tile = qobject_cast<PhotoTile*>(object))
            return new PhotoTileAccessible(tile);
    return nullptr;
}

} // namespace

PhotoTile::PhotoTile(QWidget* parent, bool showTitle) : QWidget(parent), showTitle_(showTitle) {
    // A function-local static is initialised once per process, so the factory is installed once
    // however many tiles are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleTile);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Strong focus lets Tab and clicks give the tile the focus that keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // With a fixed policy and minimumSizeHint equal to sizeHint, layouts keep the tile at exactly
    // its hinted size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the tile a picture to paint before any file is set.
    LoadPicture();
}

void PhotoTile::SetFileName(const QString& fileName) {
    fileName_ = fileName;
    LoadPicture();
    update();
}

void PhotoTile::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void PhotoTile::Describe(const QString& name, const QString& description) {
    setAccessibleName(name);
    setToolTip(description);
}

void PhotoTile::SetSelected(bool selected) {
    // Returning early on no change avoids a repaint and a spurious accessibility event.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
    // The state-change event is sent only while selectable, matching state(), which reports
    // checked only then.
    if (selectable_) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void PhotoTile::Click() { emit clicked(); }

// Font height plus 2 pixels, or 0 without a title; because it depends on the font, changeEvent
// calls updateGeometry on a font change.
int PhotoTile::TitleHeight() const { return showTitle_ ? fontMetrics().height() + 2 : 0; }

QSize PhotoTile::sizeHint() const {
    return QSize(PictureSide + 2 * kMargin, PictureSide + 2 * kMargin + TitleHeight());
}

QSize PhotoTile::minimumSizeHint() const { return sizeHint(); }

QRect PhotoTile::PictureRect() const {
    const int top = kMargin + TitleHeight();
    // Computed from the actual widget size, so it still fits the widget when that differs from
    // sizeHint.
    return QRect(kMargin, top, width() - 2 * kMargin, height() - top - kMargin);
}

void PhotoTile::LoadPicture() {
    // Decoded in device pixels, so that a screen at 200 % shows it sharp.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 this decodes at 180 x 180; rounding up keeps a fractional ratio from
    // decoding smaller than the area shown.
    const QSize side(qCeil(PictureSide * ratio), qCeil(PictureSide * ratio));
    picture_ = PhotoStore::LoadPicture(fileName_, side);
    neutral_ = picture_.isNull();
    if (neutral_)
        picture_ = PhotoStore::NeutralPicture(side);
    // The ratio lets paintEvent turn the image back into logical size by dividing by
    // devicePixelRatio.
    picture_.setDevicePixelRatio(ratio);
}

void PhotoTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), selected_ ? QColor(Qt::yellow) : palette().color(QPalette::Button));
    if (showTitle_) {
        const QRect titleRect(kMargin, kMargin, width() - 2 * kMargin, TitleHeight());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         fontMetrics().elidedText(title_, Qt::ElideRight, titleRect.width()));
    }
    const QRect area = PictureRect();
    // Example: a 180 x 120 image at ratio 1.5 is 120 x 80 logical; scaled into a 120 x 120 area it
    // stays 120 x 80 and is drawn 20 pixels down to centre it.
    const QSizeF shown =
        (QSizeF(picture_.size()) / picture_.devicePixelRatio()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.x() + (area.width() - shown.width()) / 2, area.y() + (area.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // Shrinking by one pixel keeps the right and bottom edges of the frame inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PhotoTile::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release inside the tile counts, so dragging off the tile before releasing cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PhotoTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space) {
        Click();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Click();
        emit activated();
    } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        // With no pointer position, the popup is anchored at the tile's centre.
        emit contextPopup(rect().center());
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PhotoTile::contextMenuEvent(QContextMenuEvent* event) { emit contextPopup(event->pos()); }

void PhotoTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // A move to a screen of another scale decodes the picture anew.
    if (event->type() == QEvent::ScreenChangeInternal)
        LoadPicture();
}
