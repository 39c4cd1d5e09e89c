#pragma once
// Opening a document, folder or web address with the program the desktop
// associates with it (the shell's "open" verb). Commands go through
// DesktopOpener::current() so that tests can record what would be opened.

#include <QUrl>

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;

    // Hands the address to the desktop; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;

    // The opener in use: the desktop's unless a test installed another.
    static DesktopOpener& current();
    // Installs an opener (not owned); nullptr brings back the desktop's.
    static void install(DesktopOpener* opener);
};

// Opens a file of the program folder, such as "help/pp-faq.htm" (found
// without regard to case, '\' taken as '/'); false when no program could
// open it, which the caller tells the user.
bool OpenProgramFile(const QString& relativeName);
