#pragma once
// What the contact editor does, without its window: adding a contact to the
// address book's table, changing the contact the table's cursor is on, and
// the photos that a change makes and leaves behind.
//
// Nothing is lost on a failure: a picture that cannot be read leaves the
// contact as it was; a table that cannot be saved is read back from its file
// (so the windows show what the file holds), the photo made for it is
// removed, and the editor keeps what the user typed. An old photo goes only
// once the table that no longer names it is saved; a photo made by a pick
// that is then replaced or cancelled goes at once (no row names it).

#include "PhotoStore.h"

#include <QString>

class TMlbc;

// What the editor of an existing contact is filled with.
struct ContactFields {
    QString photoFile; // full path of the contact's photo
    QString name;
    QString mailAddress;
};

class ContactEditing {
public:
    // table: the address book window's table; photos: where photos live.
    ContactEditing(TMlbc& table, PhotoStore photos);

    enum class Problem {
        None,
        NoName,         // adding without a name
        NoMail,         // no e-mail address
        PhotoNotMade,   // the picture cannot be read or the photo not written
        PhotoNotCopied, // the contact was added, but without its own photo
        NotSaved,       // the table file cannot be read back or written
    };
    struct Outcome {
        Problem problem = Problem::None;
        QString detail; // the system's words for PhotoNotMade and NotSaved
        bool ok() const { return problem == Problem::None; }
    };

    // Adds a contact: a photo is made from pickedPicture, or, when none was
    // picked, defaultPicture is copied as the contact's own photo. The table
    // is read anew from its file first, the row appended and the file saved.
    // A failed copy of the default picture still adds the contact, with a
    // neutral picture, and reports PhotoNotCopied after it was added.
    Outcome Add(const QString& name, const QString& mail, const QString& pickedPicture, const QString& defaultPicture);

    // Starts changing the contact in row of the table, whose tile shows
    // shownPhoto (full path).
    void BeginModify(int row, const QString& shownPhoto);
    // Makes a photo from a picked picture; the tile then shows ShownPhoto().
    Outcome PickPhoto(const QString& picture);
    const QString& ShownPhoto() const { return shownPhoto_; }
    // Writes name, address and photo into the row and saves the table.
    Outcome Modify(const QString& name, const QString& mail);
    // The change is given up: a photo picked for it goes.
    void CancelModify();

private:
    bool ReloadTable();
    Outcome SaveFailed(const QString& photoMade);
    void RemovePickedPhoto();

    TMlbc& table_;
    PhotoStore photos_;
    int row_ = 0;
    QString shownPhoto_;
    QString originalPhoto_; // the row's photo when the change began
    QString pickedPhoto_;   // the stored name of a photo picked in this change
};
