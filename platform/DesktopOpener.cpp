/*
 * Sends open requests to the desktop through QDesktopServices, or to an opener a test installed.
 * OpenProgramFile first turns a program-folder name into a local file address.
 */
#include "DesktopOpener.h"

#include "ProgramFolder.h"

#include <QDesktopServices>

namespace {

class SystemOpener final : public DesktopOpener {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopOpener* g_installed = nullptr;

} // namespace

DesktopOpener& DesktopOpener::current() {
    static SystemOpener system;
    return g_installed ? *g_installed : system;
}

void DesktopOpener::install(DesktopOpener* opener) { g_installed = opener; }

bool OpenProgramFile(const QString& relativeName) {
    QString name = relativeName;
    // Backslashes become slashes before ProgramFolder::resolve sees the name.
    name.replace(u'\\', u'/');
    return DesktopOpener::current().openUrl(QUrl::fromLocalFile(ProgramFolder::resolve(name)));
}
