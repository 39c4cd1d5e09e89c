#pragma once
// The per-user copies of the shipped files (the program folder when the
// executable's own folder is not writable) follow the program's upgrades:
// at each start they are brought up to the shipped version without losing
// what the user changed in them.
//  - language files: a copy the user never changed is replaced; in one the
//    user changed (the mail texts live there) every key that still holds
//    the text the previous version shipped takes the new text, the keys it
//    lacks are added, and the values the user wrote stay;
//  - help pages: a copy the user never changed is replaced, one the user
//    changed stays.
// (Config.ini is the user's; its version keys follow the program elsewhere.)
// Whether a copy was changed is told by a record of the shipped contents
// it was copied from (".seeded" in the folder). A help page without a
// record (copied by a version that kept none) is taken as unchanged: the
// program never writes help pages. Which value each key of a language file
// was shipped with is told by the shipped file itself, kept at each refresh
// beside the record (".seeded-values/Languages/..."); a copy seeded by a
// version that kept none only gains its missing keys.

#include <QString>

namespace SeededFiles {

// The record of the copies, in the per-user folder.
QString recordPath(const QString& targetDir);

// Brings the copies in targetDir up to the shipped files of sourceDir.
void refresh(const QString& sourceDir, const QString& targetDir);

// Where the record keeps the shipped values of the copy named name.
QString shippedValuesPath(const QString& targetDir, const QString& name);

// Brings the INI file at path to the keys of the INI file shipped: adds
// those it lacks, and gives the shipped value to those whose value is the
// one the INI file previouslyShipped has (none when that is empty or
// missing). Every other line stays. Returns whether it changed any key.
bool followShippedKeys(const QString& path, const QString& shipped, const QString& previouslyShipped = {});

} // namespace SeededFiles
