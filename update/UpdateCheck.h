#pragma once
// What the update check decides, apart from its window: which version is
// installed, what the fetched version file says, and what the user is told.
// Versions are compared as exact strings: any difference means a new
// version (there is no ordering of versions).

#include "platform/HTTPGet.h"

#include <QString>

#include <optional>

namespace UpdateCheck {

// "PRL"/"VersionCode" of Config.ini, "0" when missing.
QString InstalledVersion();

// Where the fetched version file is kept: program folder + "version.upd".
QString VersionFile();

// The address of the version file ("host/version.upd") and of the download
// page ("http://host/download.html") on a web site host.
QString VersionFileAddress(const QString& webSiteHost);
QString DownloadPage(const QString& webSiteHost);

// The version line of a fetched version file (see ParseVersionAnswer);
// nothing when the file holds no version line or cannot be read. The file
// is deleted afterwards.
std::optional<QString> TakeVersionLine(const QString& fileName);

struct Outcome {
    bool newVersion = false;
    QString status; // the two result lines, through the message lookup
};

Outcome Compare(const QString& installed, const QString& published);

// What the user is told, through the message lookup, when the version file
// could not be fetched: the server's own error with its status code, an
// answer too large or too late, one that could not be read, or no
// connection at all.
QString FailureText(const THTTPGet::Failure& failure);

// What the user is told when the server's answer holds no version line.
QString UnreadableAnswerText();

} // namespace UpdateCheck
