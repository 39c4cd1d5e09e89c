#pragma once
// What the update check decides, apart from its window: which version is
// installed, what the fetched version file says, and what the user is told.
// Versions are compared as exact strings: any difference means a new
// version (there is no ordering of versions).

#include <QString>

namespace UpdateCheck {

// "PRL"/"VersionCode" of Config.ini, "0" when missing.
QString InstalledVersion();

// Where the fetched version file is kept: program folder + "version.upd".
QString VersionFile();

// The address of the version file ("host/version.upd") and of the download
// page ("http://host/download.html") on a web site host.
QString VersionFileAddress(const QString& webSiteHost);
QString DownloadPage(const QString& webSiteHost);

// The first line of a fetched version file (up to its first CR or LF, empty
// for an empty or unreadable file); the file is deleted afterwards.
QString TakeFirstLine(const QString& fileName);

struct Outcome {
    bool newVersion = false;
    QString status; // the two result lines, through the message lookup
};

Outcome Compare(const QString& installed, const QString& published);

} // namespace UpdateCheck
