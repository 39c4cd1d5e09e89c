#pragma once
// The program folder: where Config.ini, the shipped files, the temporary
// recordings and PRL-Photo live. It is the executable's folder when that is
// writable; otherwise, and always for an installed program (shipped files in
// <prefix>/share/parlora beside <prefix>/bin), a per-user folder
// ($XDG_DATA_HOME/parlora) seeded with the shipped files.
// Names inside it resolve without regard to case ("temp1.wav" and
// "Temp1.wav" are one file), and '\' in stored names is taken as '/'.

#include <QString>
#include <QStringList>

namespace ProgramFolder {

// Chooses the folder for an executable living in exeDir. Returns the folder,
// with a trailing '/'. A per-user folder is made, but filled only by
// bringUpToShipped.
QString init(const QString& exeDir);

// Seeds the per-user folder that init chose with the shipped files and
// brings its copies up to them (SeededFiles); nothing for a folder that
// holds the shipped files itself. Only the program that holds the folder
// (SingleInstance) may call it: a later start that hands over would
// otherwise rewrite files the running program uses.
void bringUpToShipped();

// Sets the folder directly (tests, tools). A trailing '/' is added.
void setPath(const QString& dir);

// The folder, with a trailing '/'. Empty before init or setPath.
QString path();

// Makes the folder the process's current directory.
bool makeCurrent();

// Full path of a name relative to the folder (or of an absolute name). Each
// component that exists in any letter case is taken in its stored case;
// components that do not exist keep the case given.
QString resolve(const QString& name);

// Same resolution against any base folder.
QString resolveIn(const QString& baseDir, const QString& name);

// Full paths of the files directly in the folder whose names match a
// wildcard pattern ('*' and '?') without regard to case, such as "PLO*.wav".
QStringList matching(const QString& pattern);
QStringList matchingIn(const QString& baseDir, const QString& pattern);

// Deletes a file given by a name relative to the folder; a missing file is
// not an error. Returns false only when an existing file could not go.
bool removeFile(const QString& name);

// Files the program made in the folder under names its clean-up looks for
// (the encoder's output, the attachments of sends). Only these are ever
// deleted by pattern: the folder may be one where the user keeps files of
// their own (an archive unpacked in the downloads folder). The list lives
// in the user's state folder, so that a later run still knows them.
void noteOwnFile(const QString& file);
// A file handed over to the user (named in a message) is theirs from now on.
void forgetOwnFile(const QString& file);
bool isOwnFile(const QString& file);
// Drops the files that no longer exist from the list.
void forgetMissingOwnFiles();
// Where the list is kept: $XDG_STATE_HOME/parlora/own-files.
QString ownFilesListPath();

// The files and folders shipped beside the executable.
QStringList shippedEntries();

// Copies the shipped entries of sourceDir (folders recursively) into
// targetDir where targetDir lacks them; existing files are never overwritten.
bool seed(const QString& sourceDir, const QString& targetDir);

} // namespace ProgramFolder
