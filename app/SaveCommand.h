#pragma once
// The save command: compresses the take with the configured codec (GSM 6.10
// when none is stored) and copies the result where the user chooses.
//
// A failed copy keeps everything: the compressed file stays in the program
// folder, the take stays in the device, the folder is not remembered, and
// the "Save" button does not open a new take, so the user can save again
// elsewhere without recording anew.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

class QWidget;
class CompressionJob;
struct SaveDialogSetup;

enum class SaveOutcome { NoTake, JobFailed, Saved, CopyFailed, Cancelled };

// "PLO_" + the file time stamp (i18n/TimeStamp.h): PLO_05Mar07_140709.
QString SavedMessageName(const QDateTime& when, const QLocale& locale = QLocale());

// The file name with the extension that tells what it holds ("wav", "mp3"
// or "opus"): added unless the name already ends in it, whatever the letter case.
QString WithExtension(const QString& fileName, const QString& extension);

// The folder to remember for a chosen file: no trailing '/' but for the root.
QString FolderOfSavedFile(const QString& fileName);

class SaveCommand {
public:
    struct Hooks {
        std::function<bool()> hasTake;
        std::function<void(const QString&)> setStatus;
        // The compressed file the program keeps after a failed copy (empty
        // when there is none to keep); the activation clean-up spares it.
        std::function<void(const QString&)> keepCompressedFile;
    };

    SaveCommand(QWidget* parent, Hooks hooks);

    // Runs the whole save with the given job.
    SaveOutcome Salvar(CompressionJob& job);

    // Copies a file in 1024-byte blocks; on an I/O error shows its text and
    // gives false. The destination is either untouched or a complete copy.
    bool FCopy(const QString& source, const QString& destination);

    // The file of the last save that succeeded.
    const QString& lastSavedFile() const { return lastSaved_; }

private:
    QString chosenFileName(const SaveDialogSetup& setup, const QString& extension);

    QWidget* parent_;
    Hooks hooks_;
    QString lastSaved_;
};
