/*
 * Carries out the contact editor's changes on the shared table and photo folder. Add validates,
 * makes the photo, rereads the table, appends and saves; a change runs BeginModify, any number of
 * PickPhoto calls, then Modify or CancelModify, with originalPhoto_ and pickedPhoto_ deciding
 * which photo file goes when. A failed save rereads the table from its file through SetFileName.
 */
#include "ContactEditing.h"

#include "ContactText.h"
#include "addressbook/storage/StorageFiles.h"
#include "addressbook/storage/mlbc.h"

#include <QFileInfo>

#include <utility>

namespace {

const char* const kFields[] = {"Foto", "Name", "Email"};

ContactEditing::Outcome Failed(ContactEditing::Problem problem, const QString& detail) { return {problem, detail}; }

QString FileNameOf(const QString& path) { return QString::fromStdString(storage::FinalComponent(path.toStdString())); }

QString TableError(const TMlbc& table) {
    const std::string& text = table.Engine().LastErrorText;
    return QString::fromStdString(text.empty() ? table.FileName() : table.FileName() + ": " + text);
}

} // namespace

ContactEditing::ContactEditing(TMlbc& table, PhotoStore photos) : table_(table), photos_(std::move(photos)) {}

// The table as its file holds it now. A file that is gone makes a new table
// with the three fields; one that exists but cannot be read is never
// written over.
bool ContactEditing::ReloadTable() {
    const std::string path = photos_.TablePath().toStdString();
    table_.SetFileName(path);
    // SetFileName reads the file; an error code of 0 means the table now holds it.
    if (table_.Engine().LastErrorCode == 0)
        return true;
    if (QFileInfo::exists(photos_.TablePath()))
        return false;
    TMlb2& engine = table_.Engine();
    engine.ClearTable();
    engine.TableName = "ADataBase";
    for (const char* field : kFields)
        engine.AddField(field);
    engine.ClearError();
    return true;
}

ContactEditing::Outcome ContactEditing::SaveFailed(const QString& photoMade) {
    // The error text is taken before the table is read back, since reading sets the engine's error
    // state anew.
    const QString error = TableError(table_);
    table_.SetFileName(table_.FileName()); // back to what the file holds
    if (!photoMade.isEmpty())
        photos_.RemoveUnusedPhoto(table_, photoMade);
    return Failed(Problem::NotSaved, error);
}

ContactEditing::Outcome ContactEditing::Add(const QString& name, const QString& mail, const QString& pickedPicture,
                                            const QString& defaultPicture) {
    if (name.isEmpty())
        return Failed(Problem::NoName, {});
    if (mail.isEmpty())
        return Failed(Problem::NoMail, {});
    const bool picked = !pickedPicture.isEmpty();
    // Made before the table is touched, so an unreadable picked file leaves the table as it was; a
    // failed default copy goes on with an empty photo name.
    const PhotoStore::Made photo = picked ? photos_.MakePhoto(pickedPicture) : photos_.CopyAsPhoto(defaultPicture);
    if (picked && !photo.ok())
        return Failed(Problem::PhotoNotMade, photo.error);
    if (!ReloadTable()) {
        const Outcome failed = Failed(Problem::NotSaved, TableError(table_));
        photos_.RemoveUnusedPhoto(table_, photo.name);
        return failed;
    }
    table_.MoveFirst();
    table_.AddRow();
    const bool filled = table_.SetField("Foto", CellBytes(photo.name)) && table_.SetField("Name", CellBytes(name)) &&
                        table_.SetField("Email", CellBytes(mail));
    // The && chain stops at the first field that cannot be set; either failure goes to SaveFailed.
    if (!filled || !table_.SaveToMLB(photos_.TablePath().toStdString()))
        return SaveFailed(photo.name);
    if (!photo.ok())
        return Failed(Problem::PhotoNotCopied, photo.error);
    return {};
}

void ContactEditing::BeginModify(int row, const QString& shownPhoto) {
    row_ = row;
    shownPhoto_ = shownPhoto;
    originalPhoto_ = FileNameOf(shownPhoto);
    pickedPhoto_.clear();
}

void ContactEditing::RemovePickedPhoto() {
    if (!pickedPhoto_.isEmpty())
        photos_.RemoveUnusedPhoto(table_, pickedPhoto_);
    pickedPhoto_.clear();
}

ContactEditing::Outcome ContactEditing::PickPhoto(const QString& picture) {
    const PhotoStore::Made photo = photos_.MakePhoto(picture);
    if (!photo.ok())
        return Failed(Problem::PhotoNotMade, photo.error);
    // The earlier pick is removed only once the new photo exists, so a failed pick keeps it shown.
    RemovePickedPhoto();
    pickedPhoto_ = photo.name;
    shownPhoto_ = photos_.PathOf(photo.name);
    return {};
}

ContactEditing::Outcome ContactEditing::Modify(const QString& name, const QString& mail) {
    if (mail.isEmpty())
        return Failed(Problem::NoMail, {});
    if (!table_.MoveToRow(row_))
        return Failed(Problem::NotSaved, TableError(table_));
    const QString photo = pickedPhoto_.isEmpty() ? originalPhoto_ : pickedPhoto_;
    table_.SetField("Foto", CellBytes(photo));
    table_.SetField("Name", CellBytes(name));
    table_.SetField("Email", CellBytes(mail));
    if (!table_.Save()) {
        const QString error = TableError(table_);
        table_.SetFileName(table_.FileName()); // back to what the file holds
        // Puts the cursor back on the contact for another try.
        table_.MoveToRow(row_);
        return Failed(Problem::NotSaved, error); // the picked photo stays for another try
    }
    // Only now, with the saved table no longer naming it, can the original photo go.
    if (!pickedPhoto_.isEmpty())
        photos_.RemoveUnusedPhoto(table_, originalPhoto_);
    pickedPhoto_.clear();
    // The saved photo becomes the original, so a further Modify in the same change treats it as
    // the row's photo.
    originalPhoto_ = photo;
    return {};
}

void ContactEditing::CancelModify() { RemovePickedPhoto(); }
