/*
 * Determines whether a mail client's desktop entry runs it in a Flatpak or a Snap. It maps that to
 * an outbox folder inside the sandbox's own area of the home folder, where the client can read the
 * staged attachments. Keys in the desktop file take precedence over what the Exec arguments show.
 * Every name passes isPlainName before it becomes part of a path. allOutboxFolders lists the plain
 * outbox and every sandbox outbox that exists.
 */
#include "SandboxedClient.h"

#include "AttachmentOutbox.h"
#include "DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace MailHandover {
namespace {

const QString kSandboxOutbox = QStringLiteral("parlora-outbox");
const QString kCommandOption = QStringLiteral("--command=");

// App ids ("org.mozilla.Thunderbird") and snap names ("thunderbird"):
// letters, digits, '.', '_' and '-', never a path or "..".
bool isPlainName(const QString& name) {
    // The first character must be a letter or digit, so a name cannot start with '.' or '-'. ".."
    // is rejected anywhere, as in "a..b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// An empty home means the user's real home folder.
QString homeOr(const QString& home) { return home.isEmpty() ? QDir::homePath() : home; }

std::optional<QString> snapOfProgram(const QStringList& execArguments) {
    // "/snap/bin/mail.app" gives "mail", the part before the first dot.
    if (execArguments.isEmpty() || !execArguments.first().startsWith(QLatin1String("/snap/bin/")))
        return std::nullopt;
    // "/snap/bin/<snap>" or "/snap/bin/<snap>.<app>".
    return QFileInfo(execArguments.first()).fileName().section(u'.', 0, 0);
}

SandboxOfClient checked(Sandbox kind, const QString& name) {
    // A rejected name gives the default-constructed value, so no path is built from it.
    if (!isPlainName(name))
        return {};
    return {kind, name};
}

} // namespace

std::optional<FlatpakRun> flatpakRunOf(const QStringList& execArguments) {
    // At least "flatpak run <id>" is needed.
    if (execArguments.size() < 3 || QFileInfo(execArguments[0]).fileName() != QLatin1String("flatpak") ||
        execArguments[1] != QLatin1String("run"))
        return std::nullopt;
    FlatpakRun run;
    for (qsizetype i = 2; i < execArguments.size(); ++i) {
        const QString& argument = execArguments[i];
        // --command= is recorded and skipped like any other option; the first non-option argument
        // is the app id. For flatpak run --command=m org.example.Mail this gives command "m",
        // appId "org.example.Mail" and index 3.
        if (argument.startsWith(kCommandOption))
            run.command = argument.mid(kCommandOption.size());
        if (argument.startsWith(u'-'))
            continue;
        run.appId = argument;
        run.appIdIndex = i;
        return run;
    }
    return std::nullopt;
}

SandboxOfClient sandboxOfEntry(const QString& desktopFilePath, const QStringList& execArguments) {
    // The X-Flatpak key comes first, then a flatpak run command line, then the Snap key, then a
    // /snap/bin program.
    if (const auto appId = readMainGroupKey(desktopFilePath, QStringLiteral("X-Flatpak")))
        return checked(Sandbox::Flatpak, *appId);
    if (const auto run = flatpakRunOf(execArguments))
        return checked(Sandbox::Flatpak, run->appId);
    if (const auto snap = readMainGroupKey(desktopFilePath, QStringLiteral("X-SnapInstanceName")))
        return checked(Sandbox::Snap, *snap);
    if (const auto snap = snapOfProgram(execArguments))
        return checked(Sandbox::Snap, *snap);
    return {};
}

QString outboxFolderFor(const SandboxOfClient& sandbox, const QString& home) {
    switch (sandbox.kind) {
    case Sandbox::Flatpak:
        return homeOr(home) + QStringLiteral("/.var/app/") + sandbox.name + QStringLiteral("/cache/") + kSandboxOutbox;
    case Sandbox::Snap:
        return homeOr(home) + QStringLiteral("/snap/") + sandbox.name + QStringLiteral("/common/") + kSandboxOutbox;
    case Sandbox::None: break;
    }
    return outboxFolder();
}

QStringList allOutboxFolders(const QString& home) {
    QStringList folders = {outboxFolder()};
    const struct {
        Sandbox kind;
        QString parent;
    } sandboxes[] = {
        {Sandbox::Flatpak, homeOr(home) + QStringLiteral("/.var/app")},
        {Sandbox::Snap, homeOr(home) + QStringLiteral("/snap")},
    };
    for (const auto& sandbox : sandboxes) {
        // Each subfolder name is checked as a plain name; only outboxes that exist as folders are
        // added.
        for (const QString& name : QDir(sandbox.parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = outboxFolderFor(checked(sandbox.kind, name), home);
            if (QFileInfo(folder).isDir())
                folders << folder;
        }
    }
    // Removes repeats, such as a rejected name giving the same folder as the plain outbox.
    folders.removeDuplicates();
    return folders;
}

} // namespace MailHandover
