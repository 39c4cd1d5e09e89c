#pragma once
// The photos of the address book: the folder "PRL-Photo" of the program
// folder, which holds the contact table, one JPEG per contact and the two
// pictures of the installation ("empty.jpg" for a tile without a contact,
// "AddPhoto.jpg" for a contact without a photo of its own).
//
// A contact photo is made from any picture Qt's image readers take: scaled
// down to fit within 400 x 400 with its aspect ratio kept and stored as a
// JPEG of quality 100 under a free name "Photo" + ddmmyyHHnnss + ".jpg"
// ("Photo140323153005.jpg"; a photo made in the same second gets
// "Photo140323153005_2.jpg", and so on): no photo is ever overwritten.
//
// A stored "Foto" value names its file by its final component only, found in
// the photo folder without regard to case, so that a table made elsewhere
// cannot name a file outside the folder.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

class TMlbc;

class PhotoStore {
public:
    // folder: the photo folder (a trailing '/' is optional).
    explicit PhotoStore(const QString& folder);
    // The photo folder of the program folder.
    static PhotoStore OfProgram();

    // The folder, with a trailing '/'.
    const QString& Folder() const { return folder_; }

    static const QString TableFileName;   // "ADataBase.mlb"
    static const QString EmptyPicture;    // "empty.jpg"
    static const QString AddPhotoPicture; // "AddPhoto.jpg"
    static constexpr int MaxPhotoSide = 400;
    static constexpr int PhotoQuality = 100;

    // Full path of the contact table.
    QString TablePath() const { return PathOf(TableFileName); }
    // Full path of a stored "Foto" value (or any name inside the folder):
    // its final component, found without regard to case. Empty for a
    // value whose final component is empty, "." or "..".
    QString PathOf(const QString& fotoValue) const;

    struct Made {
        QString name;  // the stored name (no folder), empty on failure
        QString error; // why it failed, in words for the user
        bool ok() const { return !name.isEmpty(); }
    };
    // Makes a contact photo from a picture file (read by its content, turned
    // upright by its orientation tag). The picture is written beside its
    // final name and renamed; nothing is left behind on failure.
    Made MakePhoto(const QString& pictureFile, const QDateTime& now = QDateTime::currentDateTime()) const;
    // Copies a file byte for byte as a new contact photo (the default
    // picture of a contact added without one).
    Made CopyAsPhoto(const QString& file, const QDateTime& now = QDateTime::currentDateTime()) const;

    // The size a picture of the given size is stored at.
    static QSize PhotoSizeFor(const QSize& pictureSize);

    // A stored "Foto" value's picture, decoded at (at most) the given size
    // with its aspect kept; a missing or unreadable file gives the neutral
    // picture.
    QImage TilePicture(const QString& fotoValue, const QSize& size) const;
    // Any picture file decoded to fit the size, or a null image.
    static QImage LoadPicture(const QString& path, const QSize& size);
    // What a tile shows for a contact whose photo cannot be shown: a plain
    // grey figure on a light ground.
    static QImage NeutralPicture(const QSize& size);

    // Deletes a contact's photo when no row of the table names it any more;
    // the installation's pictures are never deleted. True when the file is
    // gone or was kept on purpose.
    bool RemoveUnusedPhoto(const TMlbc& table, const QString& fotoValue) const;

    struct Removal {
        bool saved = false; // the table file no longer holds the contact
        QString error;      // why the table could not be saved
    };
    // Removes a contact: deletes the row, saves the table, and only once
    // the table is saved deletes the photo (when no other row names it). A
    // failed save reloads the table from its file, so the row and its photo
    // stay as they are on disk.
    Removal RemoveContact(TMlbc& table, int row) const;

private:
    bool IsInstalledPicture(const QString& name) const;
    // Reserves a free photo name by creating its file exclusively.
    QString ReserveName(const QDateTime& now) const;
    Made Store(const QByteArray& content, const QDateTime& now) const;

    QString folder_;
};
