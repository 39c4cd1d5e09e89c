#pragma once
// A photo tile: a picture with an optional title above it, drawn on the
// button face colour, or yellow while the tile is selected. Setting the
// tile's file loads and shows the picture at once; a file that is missing
// or cannot be read shows the neutral picture (PhotoStore), the title
// stays. The picture is decoded at the size shown, in device pixels, so a
// page of tiles costs the same however large the photos are.
//
// A click (or Space / Enter while the tile has the focus) emits clicked();
// the context menu request emits contextPopup with the position inside the
// tile.

#include <QImage>
#include <QString>
#include <QWidget>

class PhotoTile : public QWidget {
    Q_OBJECT
public:
    // The picture area of a tile: 120 x 120 logical pixels.
    static constexpr int PictureSide = 120;

    // showTitle: whether the tile has a title line above the picture.
    explicit PhotoTile(QWidget* parent = nullptr, bool showTitle = true);

    const QString& FileName() const { return fileName_; }
    // Loads and shows the picture of a file (full path).
    void SetFileName(const QString& fileName);

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);

    bool Selected() const { return selected_; }
    // Yellow while selected, the button face colour otherwise.
    void SetSelected(bool selected);

    // What the tile shows now (for tests and the accessible description):
    // whether the picture came from the file or is the neutral one.
    bool ShowsNeutralPicture() const { return neutral_; }
    const QImage& Picture() const { return picture_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void contextPopup(const QPoint& position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TitleHeight() const;
    QRect PictureRect() const;
    void LoadPicture();

    bool showTitle_;
    bool selected_ = false;
    bool neutral_ = true;
    QString fileName_;
    QString title_;
    QImage picture_;
};
