#pragma once
// Mail clients installed as Flatpak or Snap packages run in a sandbox that
// sees only part of the user's files: the attachment copies must be put
// where the client can read them. This is the one place that tells which
// sandbox the mailto: handler runs in, and where its copies go.
//
// Flatpak: the handler's desktop entry carries "X-Flatpak=<app id>", or
// its Exec line is "flatpak run [options] <app id> ...". The app may read
// ~/.var/app/<app id>, which it sees at the same path.
// Snap: the entry carries "X-SnapInstanceName=<name>", or its program lies
// under /snap/bin/. The snap may read the home folder's visible files and
// ~/snap/<name>.

#include <QString>
#include <QStringList>

#include <optional>

namespace MailHandover {

enum class Sandbox { None, Flatpak, Snap };

struct SandboxOfClient {
    Sandbox kind = Sandbox::None;
    QString name; // the Flatpak app id or the Snap instance name
};

// The sandbox of the client a desktop entry starts, from its keys and its
// Exec arguments. A name that is not a plain app or snap name (a path, "..")
// counts as no sandbox: it never decides where files are written.
SandboxOfClient sandboxOfEntry(const QString& desktopFilePath, const QStringList& execArguments);

// The Flatpak app id an Exec line of "flatpak run ..." starts, and its
// index among the arguments; nothing for any other Exec line.
struct FlatpakRun {
    QString appId;
    qsizetype appIdIndex = 0;
    QString command; // the value of --command=, if given
};
std::optional<FlatpakRun> flatpakRunOf(const QStringList& execArguments);

// The folder under which the attachment copies for a client in that
// sandbox go ("" for the home folder of the current user).
QString outboxFolderFor(const SandboxOfClient& sandbox, const QString& home = QString());

// Every outbox folder that copies may have been put in: the program's own
// and those inside the sandboxes of the home folder.
QStringList allOutboxFolders(const QString& home = QString());

} // namespace MailHandover
