#pragma once
// The per-user copies of the shipped files (the program folder when the
// executable's own folder is not writable) follow the program's upgrades:
// at each start they are brought up to the shipped version without losing
// what the user changed in them.
//  - language files: a copy the user never changed is replaced; in one the
//    user changed (the mail texts live there) only the keys it lacks are
//    added, every value it has stays;
//  - help pages: a copy the user never changed is replaced, one the user
//    changed stays.
// (Config.ini is the user's; its version keys follow the program elsewhere.)
// Whether a copy was changed is told by a record of the shipped contents
// it was copied from (".seeded" in the folder). A help page without a
// record (copied by a version that kept none) is taken as unchanged: the
// program never writes help pages.

#include <QString>

namespace SeededFiles {

// The record of the copies, in the per-user folder.
QString recordPath(const QString& targetDir);

// Brings the copies in targetDir up to the shipped files of sourceDir.
void refresh(const QString& sourceDir, const QString& targetDir);

// Adds to the INI file at path the keys of shipped that it lacks; returns
// whether it added any.
bool addMissingKeys(const QString& path, const QString& shipped);

} // namespace SeededFiles
