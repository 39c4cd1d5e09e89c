/*
 * Finds a help page in the active language's help folder, falls back to the English page when that
 * is missing, opens it with the desktop's program, and reports the full path when nothing opens
 * it.
 */
#include "i18n/HelpPages.h"

#include "i18n/IniLang.h"
#include "platform/DesktopOpener.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kHelpFolder = QStringLiteral("help/");

// "German" for "German.ini"; empty when no language is chosen. Only the
// file name counts, as when the language file itself is loaded.
QString languageFolder() { return QFileInfo(ActiveLanguage).completeBaseName(); }

} // namespace

QString HelpPagePath(const QString& page) {
    const QString folder = languageFolder();
    if (!folder.isEmpty()) {
        const QString translated = kHelpFolder + folder + u'/' + page;
        // Existence is checked at the resolved full path, but the relative name is what is
        // returned.
        if (QFileInfo(ProgramFolder::resolve(translated)).isFile())
            return translated;
    }
    return kHelpFolder + page;
}

void OpenHelpPage(const QString& page) {
    const QString path = HelpPagePath(page);
    // The report names the full path with native separators, so the user can open it by hand.
    if (!OpenProgramFile(path))
        ReportPageNotOpened(QDir::toNativeSeparators(ProgramFolder::resolve(path)));
}

void ReportPageNotOpened(const QString& where) {
    UserDialogs::current().error(
        QApplication::activeWindow(),
        LookupMessage(QStringLiteral("No web browser could open the page. You can open it yourself:\n%1"),
                      QStringLiteral("NoBrowser"))
            .arg(where));
}
