/*
 * Keeps contact photos in one folder: MakePhoto decodes a picture at a reduced size and stores it
 * as JPEG, CopyAsPhoto stores a file's bytes unchanged, and both go through Store, which reserves
 * a fresh time-stamped name by creating the file exclusively and then writes it. PathOf maps a
 * Foto cell to a file in the folder, TilePicture loads it for a tile with a drawn neutral picture
 * when it cannot be read, and RemoveUnusedPhoto deletes a photo once no row of the table names it.
 */
#include "PhotoStore.h"

#include "ContactText.h"
#include "addressbook/storage/StorageFiles.h"
#include "addressbook/storage/mlbc.h"
#include "platform/ProgramFolder.h"
#include "platform/QtSafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

const QString PhotoStore::TableFileName = QStringLiteral("ADataBase.mlb");
const QString PhotoStore::EmptyPicture = QStringLiteral("empty.jpg");
const QString PhotoStore::AddPhotoPicture = QStringLiteral("AddPhoto.jpg");

namespace {

// More same-second photos than anyone makes; past it the clock is wrong.
constexpr int kMaxSuffix = 10000;

QString FinalComponentOf(const QString& value) {
    return QString::fromStdString(storage::FinalComponent(value.toStdString()));
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The column of the "Foto" field (1-based), 0 when the table has none.
int FotoColumn(const TMlb2& engine) {
    // Columns are 1-based, so 0 is free to mean no Foto column.
    for (int position = 1; position <= engine.FieldCount(); ++position)
        if (storage::SameNameWithoutCase(engine.GetFieldName(position), "Foto"))
            return position;
    return 0;
}

// Creates the file only when no file of that name exists; true when this
// call created it.
bool CreateExclusively(const QString& path) {
    // O_EXCL makes the open fail when the name exists, so two stores never get the same file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A picture with transparent parts on white, as JPEG has no transparency.
QImage Opaque(const QImage& picture) {
    if (!picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

QString ReadFailure(const QString& file, const QString& reason) {
    return QStringLiteral("\"%1\": %2").arg(QFileInfo(file).fileName(), reason);
}

} // namespace

PhotoStore::PhotoStore(const QString& folder) : folder_(folder) {
    if (!folder_.endsWith(u'/'))
        folder_ += u'/';
}

PhotoStore PhotoStore::OfProgram() { return PhotoStore(ProgramFolder::resolve(QStringLiteral("PRL-Photo"))); }

QString PhotoStore::PathOf(const QString& fotoValue) const {
    const QString name = FinalComponentOf(fotoValue);
    // Only the final component is used, so a Foto value carrying directories still names a file in
    // the folder; empty, "." and ".." give an empty path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return ProgramFolder::resolveIn(folder_, name);
}

QSize PhotoStore::PhotoSizeFor(const QSize& pictureSize) {
    const int width = pictureSize.width();
    const int height = pictureSize.height();
    if (width <= MaxPhotoSide && height <= MaxPhotoSide)
        return pictureSize;
    // The smaller factor fits both sides: a picture twice the limit wide and the limit high gets
    // 0.5, keeping its shape; max keeps a very thin side at least one pixel.
    const double factor = std::min(double(MaxPhotoSide) / width, double(MaxPhotoSide) / height);
    return QSize(std::max(1, int(std::lround(width * factor))), std::max(1, int(std::lround(height * factor))));
}

QString PhotoStore::ReserveName(const QDateTime& now) const {
    const QString stamp = QStringLiteral("Photo") + now.toString(QStringLiteral("ddMMyyHHmmss"));
    // Suffix 1 adds nothing, so the first try is the stamp plus .jpg, then stamp_2.jpg,
    // stamp_3.jpg and so on; empty when all are taken.
    for (int suffix = 1; suffix <= kMaxSuffix; ++suffix) {
        const QString name =
            stamp + (suffix == 1 ? QString() : QStringLiteral("_%1").arg(suffix)) + QStringLiteral(".jpg");
        const QString path = PathOf(name);
        // Names compare without case: "photo….JPG" holds the name too.
        if (QFileInfo::exists(path))
            continue;
        // The exclusive create reserves the name; a name taken between the check and the create
        // just moves on to the next suffix.
        if (CreateExclusively(path))
            return name;
    }
    return {};
}

PhotoStore::Made PhotoStore::Store(const QByteArray& content, const QDateTime& now) const {
    const QString name = ReserveName(now);
    if (name.isEmpty())
        return {{}, QStringLiteral("Cannot create a photo file in \"%1\"").arg(folder_)};
    const QString path = PathOf(name);
    files::Failure failure;
    if (!files::ReplaceFile(path, content, &failure)) {
        // The reserved empty file is removed so a failed write leaves no photo behind.
        QFile::remove(path);
        return {{}, QString::fromStdString(failure.Text())};
    }
    return {name, {}};
}

PhotoStore::Made PhotoStore::MakePhoto(const QString& pictureFile, const QDateTime& now) const {
    QImageReader reader(pictureFile);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // A phone camera's 48 or 50 megapixels decoded whole are past the
    // toolkit's allocation limit, so the picture is decoded at its photo
    // size. The size read is the stored one, before any turn the picture
    // asks for; the photo size fits either way round.
    const QSize stored = reader.size();
    if (stored.isValid() && PhotoSizeFor(stored) != stored)
        reader.setScaledSize(PhotoSizeFor(stored));
    const QImage picture = reader.read();
    if (picture.isNull())
        return {{}, ReadFailure(pictureFile, reader.errorString())};
    // Checked again on the decoded picture, which can arrive full size when the size could not be
    // read beforehand.
    const QSize size = PhotoSizeFor(picture.size());
    const QImage photo = Opaque(
        size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!photo.save(&buffer, "JPG", PhotoQuality))
        return {{}, ReadFailure(pictureFile, QStringLiteral("cannot be encoded as JPEG"))};
    return Store(jpeg, now);
}

PhotoStore::Made PhotoStore::CopyAsPhoto(const QString& file, const QDateTime& now) const {
    // The file is read whole, with TMlb2::MaxFileBytes as the limit, and stored byte for byte
    // without decoding it.
    const std::optional<std::string> content = storage::ReadWholeFile(files::LocalName(file), TMlb2::MaxFileBytes);
    if (!content)
        return {{}, ReadFailure(file, QStringLiteral("cannot be read"))};
    return Store(QByteArray::fromStdString(*content), now);
}

QImage PhotoStore::LoadPicture(const QString& path, const QSize& size) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Decoding at the size shown costs a fraction of the whole picture.
    const QSize full = reader.size();
    // Only a picture larger than the shown size is decoded smaller, at least 1 by 1, keeping its
    // shape.
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Scaled again when decoding gave a larger picture, such as one whose size was not known in
    // advance.
    if (picture.width() > size.width() || picture.height() > size.height())
        picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage PhotoStore::NeutralPicture(const QSize& size) {
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xB0, 0xB0, 0xB0));
    const double w = picture.width();
    const double h = picture.height();
    // Sizes follow the smaller side: at 100 by 100 the head is 36 across at top 18, and the body
    // circle starts near 56 and runs past the bottom edge, where the picture cuts it off.
    const double head = std::min(w, h) * 0.36;
    painter.drawEllipse(QRectF((w - head) / 2, h * 0.18, head, head));
    const double body = std::min(w, h) * 0.7;
    painter.drawEllipse(QRectF((w - body) / 2, h * 0.18 + head * 1.05, body, body));
    return picture;
}

QImage PhotoStore::TilePicture(const QString& fotoValue, const QSize& size) const {
    const QImage picture = LoadPicture(PathOf(fotoValue), size);
    // A photo that is missing or unreadable shows as the neutral picture at the same size.
    return picture.isNull() ? NeutralPicture(size) : picture;
}

bool PhotoStore::IsInstalledPicture(const QString& name) const {
    // The installed pictures and the table file are never removed as photos.
    return SameName(name, EmptyPicture) || SameName(name, AddPhotoPicture) || SameName(name, TableFileName);
}

bool PhotoStore::RemoveUnusedPhoto(const TMlbc& table, const QString& fotoValue) const {
    const QString name = FinalComponentOf(fotoValue);
    const QString path = PathOf(name);
    if (path.isEmpty() || IsInstalledPicture(name))
        return true;
    const TMlb2& engine = table.Engine();
    if (const int column = FotoColumn(engine)) {
        for (int row = 1; row <= engine.RowCount(); ++row)
            if (SameName(FinalComponentOf(CellText(engine.GetCell(column, row))), name))
                return true; // another contact shows it
    }
    return !QFileInfo::exists(path) || QFile::remove(path);
}

PhotoStore::Removal PhotoStore::RemoveContact(TMlbc& table, int row) const {
    if (!table.MoveToRow(row))
        return {false, QStringLiteral("No contact in row %1").arg(row)};
    const QString foto = CellText(table.GetField("Foto"));
    table.DeleteCurrentRow();
    // A failed save rereads the file so the row comes back; the photo is removed only after the
    // save, against the table that no longer holds the row.
    if (!table.Save()) {
        const QString error = QString::fromStdString(table.Engine().LastErrorText);
        table.SetFileName(table.FileName()); // back to what the file holds
        return {false, error};
    }
    RemoveUnusedPhoto(table, foto);
    return {true, {}};
}
