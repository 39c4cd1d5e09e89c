/*
 * Hands a message to the desktop's default mail client. DesktopMailClient::compose finds the
 * mailto: handler's desktop ID through xdg-mime or the mimeapps.list files, then locates its
 * desktop file and reads and splits the Exec line. It copies any attachments into a folder under
 * the cache outbox and builds a LaunchPlan: a client recognised by identify gets its own
 * command-line form, and any other gets its Exec arguments with %u/%U replaced by a mailto: URL.
 * launch starts the client through a middle process, which reports whether it is running, has
 * exited or has failed within a grace time. MailClient::current returns the client set with
 * install, or the desktop one.
 */
#include "MailClient.h"

#include "IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MailHandover {
namespace {

constexpr int kClientGraceMs = 2000;
constexpr qint64 kOutboxKeepDays = 7;

// An empty or relative value is ignored, as the XDG base directory rules require, and the fallback
// is appended to the home directory instead.
QString homeRelative(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1String(fallback);
}

// The fallback list is used only when the variable is unset or empty; empty entries and relative
// paths are dropped from either list.
QStringList pathList(const char* variable, const char* fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = QLatin1String(fallback);
    QStringList dirs;
    for (const QString& dir : value.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir);
    }
    return dirs;
}

QStringList dataDirs() {
    // The user's data directory comes first, so its files win over system ones wherever the first
    // hit is taken.
    QStringList dirs{homeRelative("XDG_DATA_HOME", "/.local/share")};
    dirs += pathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return dirs;
}

// The files that name default applications, most important first.
QStringList mimeappsLists() {
    QStringList files;
    files.append(homeRelative("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : pathList("XDG_CONFIG_DIRS", "/etc/xdg"))
        files.append(dir + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : dataDirs())
        files.append(dir + QStringLiteral("/applications/mimeapps.list"));
    return files;
}

// Only a bare file name ending in .desktop, not hidden and without a newline, is accepted, so an
// ID cannot name a path into another directory.
bool isPlainDesktopId(const QString& id) {
    return id.endsWith(QLatin1String(".desktop")) && !id.contains(u'/') && !id.startsWith(u'.') && !id.contains(u'\n');
}

std::optional<QString> askXdgMime() {
    QProcess process;
    process.setProgram(QStringLiteral("xdg-mime"));
    process.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A tool that does not start within 5 s or finish within 10 s counts as no answer, and one
    // still running is killed.
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Only the first line of the output counts.
    const QString id = QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (!isPlainDesktopId(id))
        return std::nullopt;
    return id;
}

std::optional<QString> readMimeappsLists() {
    for (const QString& file : mimeappsLists()) {
        // Files are tried in order, the user's first; a value may list several IDs separated by
        // ';', and the first one whose desktop file exists wins.
        const QString value = IniFile(file).readString(QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/mailto"), {});
        for (const QString& id : value.split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = id.trimmed();
            if (isPlainDesktopId(trimmed) && desktopFilePath(trimmed))
                return trimmed;
        }
    }
    return std::nullopt;
}

// Desktop entry string escapes: \s \n \t \r \\.
QString unescapeDesktopString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A trailing lone backslash is kept, and an unknown escape such as \x is kept as both
        // characters, so splitExec still sees it.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        default: out.append(u'\\'); out.append(next); break;
        }
    }
    return out;
}

QString programName(const QString& argument) {
    return QFileInfo(argument).fileName().toLower();
}

// Index of the client program among the Exec arguments: the first one,
// or the first after "env" and its VAR=value assignments.
qsizetype clientIndex(const QStringList& execArguments) {
    // With env, the client is the first argument that is neither an assignment nor an option: "env
    // A=1 app -x" gives 2, while an env line with nothing after the assignments gives 0.
    if (execArguments.isEmpty() || programName(execArguments.first()) != QLatin1String("env"))
        return 0;
    for (qsizetype i = 1; i < execArguments.size(); ++i) {
        if (!execArguments[i].contains(u'=') && !execArguments[i].startsWith(u'-'))
            return i;
    }
    return 0;
}

QStringList nonEmpty(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    return kept;
}

// Blank lines are dropped, and every other line is passed through safeRecipient.
QStringList safeRecipients(const QStringList& lines) {
    QStringList safe;
    for (const QString& line : nonEmpty(lines))
        safe.append(safeRecipient(line));
    return safe;
}

// A subject is one header line: line breaks become blanks.
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString joinEncoded(const QStringList& recipients) {
    QStringList encoded;
    for (const QString& r : recipients)
        encoded.append(encodeComponent(r, QStringLiteral("@")));
    return encoded.join(u',');
}

// Replaces the field codes of one Exec argument; false when the argument
// was nothing but a code that expands to nothing.
bool expandFieldCodes(const QString& argument, const QString& url, QString& out, bool& urlUsed) {
    out.clear();
    bool onlyCodes = true;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'%' || i + 1 == argument.size()) {
            out.append(argument[i]);
            onlyCodes = false;
            continue;
        }
        const QChar code = argument[++i];
        if (code == u'%') {
            out.append(u'%');
            onlyCodes = false;
        } else if (code == u'u' || code == u'U') {
            out.append(url);
            urlUsed = true;
            onlyCodes = false;
        }
        // Every other code (%f %F %i %c %k ...) has no value for a mailto: address.
    }
    // "%f" expands to nothing and is dropped, while "--file=%f" gives "--file=" and is kept; a
    // trailing lone '%' is copied literally.
    return !(onlyCodes && out.isEmpty());
}

LaunchPlan knownClientPlan(const QStringList& execArguments, ClientKind kind, const MailMessage& m) {
    const qsizetype index = clientIndex(execArguments);
    LaunchPlan plan;
    plan.program = execArguments.first();
    // mid(1, index) keeps Exec words 1 through index, that is an env line's assignments and the
    // client program, and drops everything after the client, including its field codes.
    plan.arguments = execArguments.mid(1, index);
    switch (kind) {
    case ClientKind::Thunderbird:
        plan.arguments << QStringLiteral("-compose") << thunderbirdCompose(m);
        break;
    case ClientKind::Evolution:
        // This kind takes the whole message, attachments included, as attach= fields of one
        // mailto: URL.
        plan.arguments << mailtoUrl(m, true);
        break;
    case ClientKind::KMail: {
        // --name=value keeps a value that starts with '-' a value.
        const QString subject = oneLine(m.subject);
        if (!subject.isEmpty())
            plan.arguments << QStringLiteral("--subject=") + subject;
        if (!m.body.isEmpty())
            plan.arguments << QStringLiteral("--body=") + m.body;
        const QStringList cc = safeRecipients(m.cc);
        if (!cc.isEmpty())
            plan.arguments << QStringLiteral("--cc=") + cc.join(QLatin1String(", "));
        const QStringList bcc = safeRecipients(m.bcc);
        if (!bcc.isEmpty())
            plan.arguments << QStringLiteral("--bcc=") + bcc.join(QLatin1String(", "));
        for (const QString& file : m.attachments)
            plan.arguments << QStringLiteral("--attach=") + fileUrl(file);
        // Recipients come last, after the end of the options; a recipient
        // that looks like a URL was quoted by safeRecipient, so KMail
        // cannot take it for a file to attach.
        const QStringList to = safeRecipients(m.to);
        if (!to.isEmpty())
            plan.arguments << QStringLiteral("--") << to;
        break;
    }
    case ClientKind::ClawsMail:
        // The URL built here leaves attachments out, so they follow --attach as separate file
        // URLs.
        plan.arguments << QStringLiteral("--compose") << mailtoUrl(m, false);
        if (!m.attachments.isEmpty()) {
            plan.arguments << QStringLiteral("--attach");
            for (const QString& file : m.attachments)
                plan.arguments << fileUrl(file);
        }
        break;
    case ClientKind::Other:
        break;
    }
    return plan;
}

std::optional<LaunchPlan> otherClientPlan(const QStringList& execArguments, const MailMessage& m) {
    const QString url = mailtoUrl(m, false);
    LaunchPlan plan;
    plan.program = execArguments.first();
    // This kind of client gets no attachments, so a message with any is marked as not including
    // them, and compose lists them as left out.
    plan.attachmentsIncluded = m.attachments.isEmpty();
    bool urlUsed = false;
    for (qsizetype i = 1; i < execArguments.size(); ++i) {
        QString expanded;
        if (expandFieldCodes(execArguments[i], url, expanded, urlUsed))
            plan.arguments << expanded;
    }
    // An Exec line without %u or %U still gets the URL as its last argument.
    if (!urlUsed)
        plan.arguments << url;
    return plan;
}

// --- Starting the client -------------------------------------------------
// Between fork and exec only async-signal-safe calls are made.

void writeOutcome(int fd, LaunchOutcome outcome) {
    // The outcome travels as a single byte; if the write fails, launch reads end-of-file and
    // reports NotStarted.
    const char byte = static_cast<char>(outcome);
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock keeps a change of the system time from moving the grace deadline.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs in the middle process: starts the client in its own session and
// reports how it fared within the grace time. The client outlives this
// process and is adopted by the system.
[[noreturn]] void watchClient(char* const argv[], int statusFd, int graceMs) {
    // setsid puts this process, and so the client, in a new session apart from the program's
    // process group and terminal.
    setsid();
    // The client is waited for here, whatever this process did with child signals.
    signal(SIGCHLD, SIG_DFL);
    int execError[2];
    // The close-on-exec pipe tells a successful exec from a failed one: on success the write end
    // closes and read returns 0, and on failure the child writes errno before exiting.
    if (pipe2(execError, O_CLOEXEC) != 0) {
        writeOutcome(statusFd, LaunchOutcome::NotStarted);
        _exit(0);
    }
    const pid_t client = fork();
    if (client < 0) {
        writeOutcome(statusFd, LaunchOutcome::NotStarted);
        _exit(0);
    }
    if (client == 0) {
        close(execError[0]);
        close(statusFd);
        // The client starts with default signal handling and nothing blocked,
        // as if the desktop had started it.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Standard input is /dev/null, so the client never reads from the program's input.
        const int nullInput = open("/dev/null", O_RDONLY);
        if (nullInput >= 0) {
            dup2(nullInput, STDIN_FILENO);
            close(nullInput);
        }
        execv(argv[0], argv);
        const int error = errno;
        while (write(execError[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    // This copy of the write end must be closed, or read would never see end-of-file after a
    // successful exec.
    close(execError[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(execError[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(execError[0]);
    int status = 0;
    // A full errno means exec failed; the child is reaped, and E2BIG chooses its own outcome.
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(client, &status, 0) < 0 && errno == EINTR) {
        }
        // A message longer than the system allows on a command line.
        writeOutcome(statusFd, error == E2BIG ? LaunchOutcome::ArgumentsTooLarge : LaunchOutcome::NotStarted);
        _exit(0);
    }
    // The loop polls every 10 ms until the client exits or graceMs runs out; with 2000 ms, a
    // client still alive after 2 s is reported as Running and left alone.
    const long long deadline = nowMs() + graceMs;
    for (;;) {
        const pid_t done = waitpid(client, &status, WNOHANG);
        if (done == client) {
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            writeOutcome(statusFd, ok ? LaunchOutcome::ExitedOk : LaunchOutcome::ExitedWithFailure);
            _exit(0);
        }
        // When waiting fails for a reason other than a signal, the client's state cannot be known,
        // and it is reported as running.
        if (done < 0 && errno != EINTR) {
            writeOutcome(statusFd, LaunchOutcome::Running);
            _exit(0);
        }
        if (nowMs() >= deadline) {
            writeOutcome(statusFd, LaunchOutcome::Running);
            _exit(0);
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// --- Attachments ---------------------------------------------------------

void purgeOldOutboxEntries(const QString& outbox) {
    // Folders not modified for kOutboxKeepDays days are removed, and with them the folders that
    // compose left in place for clients that were still running.
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kOutboxKeepDays);
    const QFileInfoList entries = QDir(outbox).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() < oldest)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

struct StagedFiles {
    int code = MailCode::Success;
    QString folder;
    QStringList paths;
};

int checkReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return MailCode::AttachmentNotFound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MailCode::AttachmentOpenFailure;
    return MailCode::Success;
}

StagedFiles stageAttachments(const QStringList& attachments) {
    StagedFiles staged;
    for (const QString& path : attachments) {
        // Every attachment is checked before anything is copied, so one missing or unreadable file
        // fails the whole message with its own code and leaves no folder behind.
        staged.code = checkReadable(path);
        if (staged.code != MailCode::Success)
            return staged;
    }
    if (attachments.isEmpty())
        return staged;
    const QString outbox = outboxFolder();
    QDir().mkpath(outbox);
    purgeOldOutboxEntries(outbox);
    // QTemporaryDir fills in the XXXXXX with a unique suffix and removes the folder when it goes
    // out of scope, unless auto-removal is switched off below.
    QTemporaryDir folder(outbox + QStringLiteral("/send-XXXXXX"));
    if (!folder.isValid()) {
        staged.code = MailCode::AttachmentOpenFailure;
        return staged;
    }
    for (const QString& path : attachments) {
        // Names that clash get a number in front: three files named a.txt become a.txt, 2-a.txt
        // and 3-a.txt.
        QString target = folder.path() + u'/' + QFileInfo(path).fileName();
        // Two attachments of one name keep both.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = folder.path() + QStringLiteral("/%1-").arg(n) + QFileInfo(path).fileName();
        if (!QFile::copy(path, target)) {
            staged.code = MailCode::AttachmentOpenFailure;
            return staged; // the folder goes with `folder`
        }
        staged.paths.append(target);
    }
    // The copies must outlive this call because the client reads them after it has started.
    folder.setAutoRemove(false);
    staged.folder = folder.path();
    return staged;
}

} // namespace

std::optional<QString> defaultMailtoHandler() {
    // The xdg-mime answer counts only if its desktop file exists; otherwise the mimeapps.list
    // files are read directly.
    if (auto id = askXdgMime(); id && desktopFilePath(*id))
        return id;
    return readMimeappsLists();
}

std::optional<QString> desktopFilePath(const QString& desktopId) {
    if (!isPlainDesktopId(desktopId))
        return std::nullopt;
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    QStringList candidates{desktopId};
    QString nested = desktopId;
    // Each dash in turn becomes a slash, keeping earlier changes: "a-b-c.desktop" also tries
    // "a/b-c.desktop" and "a/b/c.desktop", all candidates in one data directory before the next.
    for (qsizetype dash = nested.indexOf(u'-'); dash >= 0; dash = nested.indexOf(u'-', dash + 1)) {
        nested[dash] = u'/';
        candidates.append(nested);
    }
    for (const QString& dir : dataDirs()) {
        for (const QString& candidate : candidates) {
            const QString path = dir + QStringLiteral("/applications/") + candidate;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> readExec(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inMainGroup = false;
    // Only keys in the [Desktop Entry] group count, so Exec keys of other groups are skipped; the
    // first Exec wins, and its value is returned still escaped.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

QStringList splitExec(const QString& exec) {
    // Desktop-file string escapes are undone first, then the Exec quoting applies: inside double
    // quotes a backslash escapes only ", `, $ and \.
    const QString text = unescapeDesktopString(exec);
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool inArgument = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < text.size() && QStringView(u"\"`$\\").contains(text[i + 1]))
                current.append(text[++i]);
            else if (c == u'"')
                inQuotes = false;
            else
                current.append(c);
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            // A run of blanks separates arguments; a quoted "" still yields an empty argument
            // because the opening quote sets inArgument.
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            inArgument = true;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    // An unclosed quote makes the whole line invalid, and compose then sees no arguments and
    // reports NoClient.
    if (inQuotes)
        return {};
    if (inArgument)
        arguments.append(current);
    return arguments;
}

ClientKind identify(const QStringList& execArguments) {
    if (execArguments.isEmpty())
        return ClientKind::Other;
    const QString name = programName(execArguments[clientIndex(execArguments)]);
    // Only the lower-cased file name of the client argument is compared, so a full path and a bare
    // name match alike, and the first kind matches any name beginning with one of its prefixes.
    if (name.startsWith(QLatin1String("thunderbird")) || name.startsWith(QLatin1String("icedove")) || name.startsWith(QLatin1String("betterbird")))
        return ClientKind::Thunderbird;
    if (name == QLatin1String("evolution"))
        return ClientKind::Evolution;
    if (name == QLatin1String("kmail"))
        return ClientKind::KMail;
    if (name == QLatin1String("claws-mail"))
        return ClientKind::ClawsMail;
    return ClientKind::Other;
}

QString safeRecipient(const QString& line) {
    const QString text = oneLine(line);
    bool inQuotes = false;
    bool single = true;
    for (qsizetype i = 0; i < text.size() && single; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inQuotes = false;
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',' || c == u';' || c == u':') {
            // A ',', ';' or ':' outside quotes could split the line into several addresses or make
            // it read as a URL, so such a line is quoted as a whole.
            single = false;
        }
    }
    // "Jane Doe" stays as it is, while "Doe, Jane" becomes "\"Doe, Jane\""; an unclosed quote also
    // leads to quoting, with the inner backslashes and quotes escaped.
    if (single && !inQuotes)
        return text;
    QString quoted = text;
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'"', QLatin1String("\\\""));
    return u'"' + quoted + u'"';
}

// The UTF-8 bytes are percent-encoded, keeping only unreserved ASCII and the ASCII characters in
// keep: "é" becomes "%C3%A9" and a space becomes "%20".
QString encodeComponent(const QString& text, const QString& keep) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           (byte < 0x80 && keep.contains(QLatin1Char(static_cast<char>(byte))));
        if (plain) {
            out.append(QLatin1Char(static_cast<char>(byte)));
        } else {
            out.append(u'%');
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0x0F]));
        }
    }
    return out;
}

QString fileUrl(const QString& path) {
    return QStringLiteral("file://") + encodeComponent(QFileInfo(path).absoluteFilePath(), QStringLiteral("/"));
}

QString mailtoUrl(const MailMessage& m, bool withAttachments) {
    QStringList fields;
    const QStringList cc = safeRecipients(m.cc);
    if (!cc.isEmpty())
        fields << QStringLiteral("cc=") + joinEncoded(cc);
    const QStringList bcc = safeRecipients(m.bcc);
    if (!bcc.isEmpty())
        fields << QStringLiteral("bcc=") + joinEncoded(bcc);
    const QString subject = oneLine(m.subject);
    if (!subject.isEmpty())
        fields << QStringLiteral("subject=") + encodeComponent(subject);
    if (!m.body.isEmpty())
        fields << QStringLiteral("body=") + encodeComponent(m.body);
    if (withAttachments) {
        // The client decodes the field once and then reads a file address,
        // so the address is encoded a second time.
        for (const QString& file : m.attachments)
            fields << QStringLiteral("attach=") + encodeComponent(fileUrl(file));
    }
    // Recipients go in the URL's path, each encoded with '@' kept and joined by ','; the fields
    // follow after '?' joined by '&', and an empty subject or body adds no field.
    QString url = QStringLiteral("mailto:") + joinEncoded(safeRecipients(m.to));
    if (!fields.isEmpty())
        url += u'?' + fields.join(u'&');
    return url;
}

QString thunderbirdCompose(const MailMessage& m) {
    // Thunderbird splits the string at commas outside quotes and decodes
    // every unquoted value once. Encoded values hold neither commas nor
    // quotes, so each stays in its own field. The attachment list is split
    // at commas after decoding, so each file address is encoded twice.
    QStringList fields;
    const QStringList to = safeRecipients(m.to);
    if (!to.isEmpty())
        fields << QStringLiteral("to=") + encodeComponent(to.join(QLatin1String(", ")), QStringLiteral("@"));
    const QStringList cc = safeRecipients(m.cc);
    if (!cc.isEmpty())
        fields << QStringLiteral("cc=") + encodeComponent(cc.join(QLatin1String(", ")), QStringLiteral("@"));
    const QStringList bcc = safeRecipients(m.bcc);
    if (!bcc.isEmpty())
        fields << QStringLiteral("bcc=") + encodeComponent(bcc.join(QLatin1String(", ")), QStringLiteral("@"));
    // Subject and body are always present, even when empty, unlike the recipient and attachment
    // fields.
    fields << QStringLiteral("subject=") + encodeComponent(oneLine(m.subject));
    fields << QStringLiteral("body=") + encodeComponent(m.body);
    if (!m.attachments.isEmpty()) {
        QStringList urls;
        for (const QString& file : m.attachments)
            urls << fileUrl(file);
        fields << QStringLiteral("attachment=") + encodeComponent(urls.join(u','));
    }
    return fields.join(u',');
}

std::optional<LaunchPlan> planLaunch(const QStringList& execArguments, const MailMessage& message) {
    // An empty program name gives no plan, which compose reports as NoClient.
    if (execArguments.isEmpty() || execArguments.first().isEmpty())
        return std::nullopt;
    const ClientKind kind = identify(execArguments);
    if (kind == ClientKind::Other)
        return otherClientPlan(execArguments, message);
    return knownClientPlan(execArguments, kind, message);
}

LaunchOutcome launch(const QString& program, const QStringList& arguments, int graceMs) {
    // A bare name is looked up in PATH; a name with a slash is used as given, relative to the
    // current directory.
    const QString executable = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || !QFileInfo(executable).isExecutable() || QFileInfo(executable).isDir())
        return LaunchOutcome::NotStarted;

    // Everything the child needs is prepared before the fork.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(QFileInfo(executable).absoluteFilePath()));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    // argv points into storage's buffers, so storage must not change after argv is built and must
    // outlive the fork.
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return LaunchOutcome::NotStarted;
    // Two forks let this process wait only for the middle process, which exits within about the
    // grace time, while the client is waited for and then left to the system by the middle one.
    const pid_t middle = fork();
    if (middle < 0) {
        close(status[0]);
        close(status[1]);
        return LaunchOutcome::NotStarted;
    }
    if (middle == 0) {
        close(status[0]);
        watchClient(argv.data(), status[1], graceMs);
    }
    // Closing this copy of the write end lets read return 0 if the middle process exits without
    // writing.
    close(status[1]);
    char outcome = 0;
    ssize_t got;
    do {
        got = read(status[0], &outcome, 1);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    int middleStatus = 0;
    while (waitpid(middle, &middleStatus, 0) < 0 && errno == EINTR) {
    }
    // No byte means the middle process ended before reporting, which counts as NotStarted.
    if (got != 1)
        return LaunchOutcome::NotStarted;
    return static_cast<LaunchOutcome>(outcome);
}

QString outboxFolder() {
    return homeRelative("XDG_CACHE_HOME", "/.cache") + QStringLiteral("/parlora/outbox");
}

} // namespace MailHandover

// --- The client in use -----------------------------------------------------

namespace {
MailClient* g_installed = nullptr;
} // namespace

// The base class offers no address picker and always answers nullopt.
std::optional<QList<PickedRecipient>> MailClient::pickAddresses(const QString&, unsigned) {
    return std::nullopt;
}

// When nothing is installed, a single function-local DesktopMailClient is used, and
// install(nullptr) returns to it.
MailClient& MailClient::current() {
    static DesktopMailClient desktop;
    return g_installed ? *g_installed : desktop;
}

void MailClient::install(MailClient* client) {
    g_installed = client;
}

MailHandoverResult DesktopMailClient::compose(const MailMessage& message) {
    using namespace MailHandover;
    MailHandoverResult result;
    const auto id = defaultMailtoHandler();
    const auto desktopFile = id ? desktopFilePath(*id) : std::nullopt;
    const auto exec = desktopFile ? readExec(*desktopFile) : std::nullopt;
    const QStringList execArguments = exec ? splitExec(*exec) : QStringList();
    if (execArguments.isEmpty()) {
        result.code = MailCode::NoClient;
        return result;
    }

    const StagedFiles staged = stageAttachments(message.attachments);
    if (staged.code != MailCode::Success) {
        result.code = staged.code;
        return result;
    }
    // The client gets the staged copies, not the caller's files, so the originals may change or go
    // away once compose returns.
    MailMessage handed = message;
    handed.attachments = staged.paths;
    const auto plan = planLaunch(execArguments, handed);
    const LaunchOutcome outcome = plan ? launch(plan->program, plan->arguments, kClientGraceMs) : LaunchOutcome::NotStarted;
    // Running and ExitedOk both count as handed over; otherwise the staged copies are removed and
    // the outcome is mapped: NotStarted to NoClient, ArgumentsTooLarge to TextTooLarge, and a
    // failed exit to Failure.
    if (outcome != LaunchOutcome::Running && outcome != LaunchOutcome::ExitedOk) {
        if (!staged.folder.isEmpty())
            QDir(staged.folder).removeRecursively();
        result.code = outcome == LaunchOutcome::NotStarted          ? MailCode::NoClient
                      : outcome == LaunchOutcome::ArgumentsTooLarge ? MailCode::TextTooLarge
                                                                    : MailCode::Failure;
        return result;
    }
    // When the plan leaves attachments out, the staged copies still stay in the outbox and their
    // paths are returned in attachmentsLeftOut.
    if (!plan->attachmentsIncluded)
        result.attachmentsLeftOut = staged.paths;
    return result;
}
