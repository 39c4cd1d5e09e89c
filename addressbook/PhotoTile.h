#pragma once
// A photo tile: a picture with an optional title above it, drawn on the
// button face colour, or yellow while the tile is selected. Setting the
// tile's file loads and shows the picture at once; a file that is missing
// or cannot be read shows the neutral picture (PhotoStore), the title
// stays. The picture is decoded at the size shown, in device pixels, so a
// page of tiles costs the same however large the photos are.
//
// A click (or Space / Enter while the tile has the focus) emits clicked();
// Enter then also emits activated() (the key that opens what the tile
// holds). The context menu request (right click, the menu key or
// Shift+F10) emits contextPopup with the position inside the tile. The
// arrow keys are left to the owner, which moves the focus between tiles.
//
// A screen reader hears a tile as a button called by its accessible name,
// described by its tooltip; a selectable tile also tells whether it is
// selected.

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
    // What a screen reader says of the tile: its name and its description
    // (also the tooltip).
    void Describe(const QString& name, const QString& description);

    bool Selected() const { return selected_; }
    // Yellow while selected, the button face colour otherwise.
    void SetSelected(bool selected);
    // Whether the tile's owner selects it (a screen reader then hears
    // whether it is selected).
    bool Selectable() const { return selectable_; }
    void SetSelectable(bool selectable) { selectable_ = selectable; }

    // What a click does: emits clicked().
    void Click();

    // What the tile shows now (for tests and the accessible description):
    // whether the picture came from the file or is the neutral one.
    bool ShowsNeutralPicture() const { return neutral_; }
    const QImage& Picture() const { return picture_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void activated();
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
    bool selectable_ = false;
    bool neutral_ = true;
    QString fileName_;
    QString title_;
    QImage picture_;
};
