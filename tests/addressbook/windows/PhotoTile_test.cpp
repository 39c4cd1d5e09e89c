// The photo tile: the picture of its file (or the neutral one), the title,
// the yellow selection, clicks and context requests, and its size at any
// scale (this binary also runs at 200 %).

#include "addressbook/PhotoStore.h"
#include "addressbook/PhotoTile.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes a solid-blue JPEG of the given pixel size into the temporary folder and returns its path,
// so each case can point a tile at a real file of known shape.
QString WritePicture(const QTemporaryDir& dir, const QString& name, const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 200));
    const QString path = dir.filePath(name);
    picture.save(path, "JPG");
    return path;
}

// The grabbed image is in device pixels, so the logical point is scaled by the widget's ratio: at
// 200 % the point (1, 1) reads the pixel at (2, 2).
QColor ColourAt(QWidget& widget, const QPoint& point) {
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

TEST(PhotoTile, ShowsThePictureOfItsFileOrTheNeutralOne) {
    QTemporaryDir dir;
    PhotoTile tile;
    const qreal ratio = tile.devicePixelRatioF();
    EXPECT_TRUE(tile.ShowsNeutralPicture()) << "a tile without a file";
    // The neutral picture fills the whole square side of 120 logical pixels, so its image is 120 ×
    // 120 at 100 % and 240 × 240 at 200 %.
    EXPECT_EQ(tile.Picture().size(), QSize(120, 120) * ratio);
    struct Case {
        QString file;
        bool neutral;
        QSize decoded; // in logical pixels
    };
    const Case cases[] = {
        {WritePicture(dir, "wide.jpg", {1600, 1200}), false, {120, 90}},
        {WritePicture(dir, "small.jpg", {60, 30}), false, {60, 30}},
        {dir.filePath("missing.jpg"), true, {120, 120}},
        {QString(), true, {120, 120}},
    };
    for (const Case& c : cases) {
        // The title is set before each new file so the check below shows that changing the file
        // leaves the title as it was.
        tile.SetTitle("Ann");
        tile.SetFileName(c.file);
        EXPECT_EQ(tile.ShowsNeutralPicture(), c.neutral) << c.file.toStdString();
        // Decoded pictures narrower than 120 keep their own pixel size at any scale; all others
        // are measured in device pixels. For example, 1600 × 1200 is fitted to 120 × 90 (240 × 180
        // at 200 %), 60 × 30 stays 60 × 30, and a missing or empty name gives the neutral 120 ×
        // 120 times the ratio.
        EXPECT_EQ(tile.Picture().size(), c.decoded.width() < 120 && !c.neutral ? c.decoded : c.decoded * ratio)
            << c.file.toStdString();
        EXPECT_EQ(tile.Title(), "Ann");
    }
}

TEST(PhotoTile, SelectedTilesAreYellowOthersButtonFace) {
    PhotoTile tile;
    tile.resize(tile.sizeHint());
    const QPoint corner(1, 1);
    // The corner at (1, 1) is tile background: the palette's button face when unselected, plain
    // yellow when selected, and the button face again once deselected.
    EXPECT_EQ(ColourAt(tile, corner), tile.palette().color(QPalette::Button));
    tile.SetSelected(true);
    EXPECT_EQ(ColourAt(tile, corner), QColor(Qt::yellow));
    tile.SetSelected(false);
    EXPECT_EQ(ColourAt(tile, corner), tile.palette().color(QPalette::Button));
}

TEST(PhotoTile, ClicksKeysAndContextRequestsReachTheOwner) {
    PhotoTile tile;
    tile.resize(tile.sizeHint());
    tile.show();
    QSignalSpy clicked(&tile, &PhotoTile::clicked);
    QSignalSpy popup(&tile, &PhotoTile::contextPopup);
    // A left click and Space each emit clicked, and a right click does not, which makes the count
    // two; the right click is not counted as a popup here because only the explicit event below is
    // checked.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::keyClick(&tile, Qt::Key_Space);
    QTest::mouseClick(&tile, Qt::RightButton, {}, QPoint(10, 20));
    EXPECT_EQ(clicked.count(), 2);
    // The context event carries both a local and a global position, and contextPopup must report
    // the local one, (7, 9), in tile coordinates.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(7, 9), tile.mapToGlobal(QPoint(7, 9)));
    QApplication::sendEvent(&tile, &request);
    ASSERT_EQ(popup.count(), 1);
    EXPECT_EQ(popup.at(0).at(0).toPoint(), QPoint(7, 9));
}

// Space is a click; Enter is a click and then the request to open what the
// tile holds; Shift+F10 and the menu key ask for the menu at the tile's
// centre; other keys go on to the tile's owner.
TEST(PhotoTile, KeysClickOpenAndAskForTheMenu) {
    PhotoTile tile;
    tile.resize(tile.sizeHint());
    tile.show();
    QSignalSpy clicked(&tile, &PhotoTile::clicked);
    QSignalSpy activated(&tile, &PhotoTile::activated);
    QSignalSpy popup(&tile, &PhotoTile::contextPopup);
    // Enter arrives with the keypad modifier, Shift+F10 and the menu key each ask for one popup,
    // while plain F10 and Right emit nothing on the tile.
    const struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks, activations, popups;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, 1, 0, 0},     {Qt::Key_Return, Qt::NoModifier, 1, 1, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, 1, 1, 0}, {Qt::Key_F10, Qt::ShiftModifier, 0, 0, 1},
        {Qt::Key_Menu, Qt::NoModifier, 0, 0, 1},      {Qt::Key_F10, Qt::NoModifier, 0, 0, 0},
        {Qt::Key_Right, Qt::NoModifier, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace names the key combination, so a failure says which row broke.
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        // The spies are cleared for each row, so each count belongs to one key alone.
        clicked.clear();
        activated.clear();
        popup.clear();
        QTest::keyClick(&tile, c.key, c.modifiers);
        EXPECT_EQ(clicked.count(), c.clicks);
        EXPECT_EQ(activated.count(), c.activations);
        ASSERT_EQ(popup.count(), c.popups);
        if (c.popups) {
            // A menu asked for from the keyboard has no pointer position, so it is placed at the
            // centre of the tile's rectangle.
            EXPECT_EQ(popup.at(0).at(0).toPoint(), tile.rect().center());
        }
    }
}

TEST(PhotoTile, TitleAndPictureFitAtAnyScale) {
    for (bool titled : {true, false}) {
        // The second argument decides whether the tile keeps a title row; without it, the height
        // need only cover the picture side.
        PhotoTile tile(nullptr, titled);
        tile.SetTitle("Ann");
        const QSize hint = tile.sizeHint();
        // The title row is one line of the tile's font, and it counts only when the tile is
        // titled.
        const int title = titled ? tile.fontMetrics().height() : 0;
        EXPECT_GE(hint.width(), PhotoTile::PictureSide) << titled;
        EXPECT_GE(hint.height(), PhotoTile::PictureSide + title) << titled;
    }
}

} // namespace
