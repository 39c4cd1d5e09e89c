#pragma once
// The program's own icons. They are built into the program and drawn from
// SVG, so they look the same under every icon theme (or none) and stay
// sharp at any display scale.

#include <QIcon>
#include <QSize>
#include <QWidget>

namespace Icons {

QIcon program();    // the program: a speech bubble with a microphone
QIcon speakers();   // the speakers' volume button
QIcon microphone(); // the microphone's volume button
QIcon codec();      // the codec dialog's title strip
QIcon update();     // the update check's title strip

} // namespace Icons

// An icon as a picture in a window (a dialog's title strip). It draws the
// icon anew at the scale of the screen it is on, where a fixed pixmap would
// be blurred when the window moves to a screen of another scale.
class IconPicture : public QWidget {
    Q_OBJECT
public:
    IconPicture(const QIcon& icon, QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }
    const QIcon& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    QSize size_;
};
