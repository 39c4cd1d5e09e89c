#include "app/SaveCommand.h"

#include "app/CompressionJob.h"
#include "app/Config.h"
#include "i18n/FileTypes.h"
#include "i18n/IniLang.h"
#include "i18n/TimeStamp.h"
#include "platform/ProgramFolder.h"
#include "platform/QtSafeFile.h"
#include "platform/widgets/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// The type list's entries, looked up when the dialog is set up, so that they
// follow the language chosen meanwhile.
QString waveFilter() {
    return FileTypeFilter(QStringLiteral("wav file"), QStringLiteral("WavFile"), QStringLiteral("*.wav"));
}
QString mp3Filter() {
    return FileTypeFilter(QStringLiteral("mp3 file"), QStringLiteral("Mp3File"), QStringLiteral("*.mp3"));
}
QString opusFilter() {
    return FileTypeFilter(QStringLiteral("opus file"), QStringLiteral("OpusFile"), QStringLiteral("*.opus"));
}

QString lookup(const char* defaultText, const char* key) {
    return LookupMessage(QString::fromUtf8(defaultText), QString::fromUtf8(key));
}

} // namespace

QString SavedMessageName(const QDateTime& when, const QLocale& locale) {
    return QStringLiteral("PLO_") + FileTimeStamp(when, locale);
}

QString WithExtension(const QString& fileName, const QString& extension) {
    const QString suffix = u'.' + extension;
    return fileName.endsWith(suffix, Qt::CaseInsensitive) ? fileName : fileName + suffix;
}

QString FolderOfSavedFile(const QString& fileName) {
    QString folder = QFileInfo(fileName).absolutePath();
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

SaveCommand::SaveCommand(QWidget* parent, Hooks hooks) : parent_(parent), hooks_(std::move(hooks)) {}

SaveOutcome SaveCommand::Salvar(CompressionJob& job) {
    if (!hooks_.hasTake()) {
        hooks_.setStatus(lookup("New File -> Rec", "NewF"));
        UserDialogs::current().message(parent_, lookup("Empty file, Please record your voice first", "EmpRecFirst"));
        return SaveOutcome::NoTake;
    }
    hooks_.keepCompressedFile(QString());

    // The dialog is set up per run: the WAVE entry unless the codec is an
    // MP3 one; an Opus file has an entry of its own, offered only then.
    SaveDialogSetup setup;
    setup.filters = {waveFilter(), mp3Filter()};
    setup.defaultSuffix = QStringLiteral("wav");
    setup.selectedFilter = 1;
    setup.fileName = SavedMessageName(QDateTime::currentDateTime());
    setup.initialFolder = Config::read(QStringLiteral("Dirs"), QStringLiteral("LastSavestDir"), QDir::homePath());
    job.setCodecDecided([&](CompressedFile kind) {
        if (kind == CompressedFile::Opus)
            setup.filters.append(opusFilter());
        if (kind != CompressedFile::Wave) {
            setup.defaultSuffix = CompressedExtension(kind);
            setup.selectedFilter = static_cast<int>(setup.filters.size());
        }
    });
    const std::optional<CompressedFile> output = job.CompressTake(QStringLiteral("GSM 6.10"));
    job.setCodecDecided({});
    if (!output)
        return SaveOutcome::JobFailed;
    hooks_.setStatus(QString());

    // The window's clean-up runs when the dialogs close and hand the focus
    // back: it spares the compressed file until the copy is made.
    const QString compressed = ProgramFolder::resolve(CompressedFileName(*output));
    hooks_.keepCompressedFile(compressed);
    const QString chosen = chosenFileName(setup, CompressedExtension(*output));
    if (chosen.isEmpty()) {
        hooks_.keepCompressedFile(QString());
        UserDialogs::current().message(parent_, lookup("Unsaved File - Abort by user", "UnsavedF"));
        hooks_.setStatus(lookup("Delete > for New File", "DelXNewF"));
        return SaveOutcome::Cancelled;
    }
    const bool copied = FCopy(compressed, chosen);
    hooks_.setStatus(lookup("Delete > for New File", "DelXNewF"));
    if (!copied)
        return SaveOutcome::CopyFailed;
    hooks_.keepCompressedFile(QString());
    QFile::remove(compressed);
    lastSaved_ = chosen;
    Config::write(QStringLiteral("Dirs"), QStringLiteral("LastSavestDir"), FolderOfSavedFile(chosen));
    return SaveOutcome::Saved;
}

// The dialog asked before replacing the name it gave; a name that only now
// receives its extension is asked about here. Empty when the user cancelled.
QString SaveCommand::chosenFileName(const SaveDialogSetup& setup, const QString& extension) {
    const QString given = UserDialogs::current().askSaveFileName(parent_, setup);
    if (given.isEmpty())
        return {};
    const QString named = WithExtension(given, extension);
    if (named != given && QFileInfo::exists(named) &&
        UserDialogs::current().askYesNo(
            parent_, lookup("A file with this name already exists. Do you want to replace it?", "ReplaceFile") + u'\n' +
                         named) != UserDialogs::Answer::Yes)
        return {};
    return named;
}

bool SaveCommand::FCopy(const QString& source, const QString& destination) {
    files::Failure problem;
    if (files::CopyFile(files::LocalName(source), files::LocalName(destination), 1024, &problem))
        return true;
    UserDialogs::current().error(parent_, QString::fromLocal8Bit(problem.Text()));
    return false;
}
