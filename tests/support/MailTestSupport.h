#pragma once
// Test helpers for the mail hand-over:
//  - models of how each known mail client reads its command line, so tests
//    check what the client would see, not the exact bytes we build;
//  - a private desktop (XDG folders, a mailto: handler, a stand-in mail
//    client that records its arguments);
//  - recording doubles of the mail client and the desktop opener.

#include "mail/handover/MailClient.h"
#include "platform/DesktopOpener.h"
#include "support/ScopedEnvironment.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

// What a client put into its compose window.
struct ComposedMail {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    QStringList attachments; // local paths
    QStringList otherFields; // any field or argument the client would also act on
};

inline QString percentDecoded(const QString& text, bool plusIsBlank = false) {
    QByteArray bytes = text.toUtf8();
    if (plusIsBlank)
        bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

// Splits an address list at commas outside double quotes, as the clients'
// address parsers do.
inline QStringList splitAddresses(const QString& list) {
    QStringList out;
    QString current;
    bool inQuotes = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (inQuotes && c == u'\\' && i + 1 < list.size()) {
            current += c;
            current += list[++i];
            continue;
        }
        if (c == u'"')
            inQuotes = !inQuotes;
        if ((c == u',' || c == u';') && !inQuotes) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

inline QString localFileOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : QStringLiteral("<not a file URL: %1>").arg(url);
}

// The argument of Thunderbird's -compose, read the way its compose window
// reads it: split at commas outside quotes that follow '=', quoted values
// taken as they stand, other values percent-decoded.
inline ComposedMail readThunderbird(const QStringList& args) {
    ComposedMail mail;
    if (args.size() != 2 || args[0] != QLatin1String("-compose")) {
        mail.otherFields << args;
        return mail;
    }
    const QString data = args[1];
    QStringList pairs;
    QString current;
    QChar quote;
    QChar prev;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        const QChar next = i + 1 < data.size() ? data[i + 1] : QChar();
        if (!quote.isNull() && c == quote && (next == u',' || next.isNull())) {
            quote = QChar();
            current += c;
        } else if ((c == u'\'' || c == u'"') && prev == u'=') {
            if (quote.isNull())
                quote = c;
            current += c;
        } else if (c == u',' && quote.isNull()) {
            pairs << current;
            current.clear();
        } else {
            current += c;
        }
        prev = c;
    }
    pairs << current;
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = pair.left(eq);
        QString value = pair.mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        else
            value = percentDecoded(value);
        if (name == QLatin1String("to"))
            mail.to = splitAddresses(value);
        else if (name == QLatin1String("cc"))
            mail.cc = splitAddresses(value);
        else if (name == QLatin1String("bcc"))
            mail.bcc = splitAddresses(value);
        else if (name == QLatin1String("subject"))
            mail.subject = value;
        else if (name == QLatin1String("body"))
            mail.body = value;
        else if (name == QLatin1String("attachment"))
            for (const QString& url : value.split(u',', Qt::SkipEmptyParts))
                mail.attachments << localFileOf(url);
        else
            mail.otherFields << pair;
    }
    return mail;
}

// A mailto: address read as Evolution and Claws Mail read it: recipients up
// to '?', then fields split at '&' and '=' before each part is decoded.
inline ComposedMail readMailto(const QString& url, bool plusIsBlank) {
    ComposedMail mail;
    if (!url.startsWith(QLatin1String("mailto:"))) {
        mail.otherFields << url;
        return mail;
    }
    const QString rest = url.mid(7);
    const qsizetype question = rest.indexOf(u'?');
    mail.to = splitAddresses(percentDecoded(rest.left(question)));
    if (question < 0)
        return mail;
    for (const QString& field : rest.mid(question + 1).split(u'&')) {
        const qsizetype eq = field.indexOf(u'=');
        const QString name = field.left(eq).toLower();
        const QString value = field.mid(eq + 1);
        if (name == QLatin1String("cc"))
            mail.cc += splitAddresses(percentDecoded(value));
        else if (name == QLatin1String("bcc"))
            mail.bcc += splitAddresses(percentDecoded(value));
        else if (name == QLatin1String("subject"))
            mail.subject = percentDecoded(value, plusIsBlank);
        else if (name == QLatin1String("body"))
            mail.body = percentDecoded(value, plusIsBlank);
        else if (name == QLatin1String("attach") || name == QLatin1String("attachment"))
            mail.attachments << localFileOf(percentDecoded(value));
        else
            mail.otherFields << field;
    }
    return mail;
}

inline ComposedMail readEvolution(const QStringList& args) {
    if (args.size() != 1) {
        ComposedMail mail;
        mail.otherFields << args;
        return mail;
    }
    return readMailto(args[0], false);
}

// KMail's own options and its rule for the other arguments: a mailto:
// address is decoded as a whole, anything with a URL scheme is attached.
inline ComposedMail readKMail(const QStringList& args) {
    ComposedMail mail;
    QCommandLineParser parser;
    for (const char* name : {"cc", "bcc", "replyTo", "header", "msg", "body", "attach", "identity", "view"})
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("s"), QStringLiteral("subject")}, QString(),
                                        QStringLiteral("subject")));
    for (const char* name : {"check", "startintray", "composer", "help", "version"})
        parser.addOption(QCommandLineOption(QLatin1String(name)));
    if (!parser.parse(QStringList{QStringLiteral("kmail")} + args)) {
        mail.otherFields << parser.errorText();
        return mail;
    }
    for (const char* flag :
         {"check", "startintray", "composer", "help", "version", "replyTo", "header", "msg", "identity", "view"}) {
        if (parser.isSet(QLatin1String(flag)))
            mail.otherFields << QLatin1String(flag);
    }
    mail.subject = parser.value(QStringLiteral("subject"));
    mail.body = parser.value(QStringLiteral("body"));
    mail.cc = splitAddresses(parser.value(QStringLiteral("cc")));
    mail.bcc = splitAddresses(parser.value(QStringLiteral("bcc")));
    for (const QString& attach : parser.values(QStringLiteral("attach")))
        mail.attachments << localFileOf(
            QUrl::fromUserInput(attach, QDir::currentPath(), QUrl::AssumeLocalFile).toString());
    QString to;
    for (const QString& arg : parser.positionalArguments()) {
        if (arg.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
            mail.otherFields << arg;
        } else if (const QUrl url(arg); url.isValid() && !url.scheme().isEmpty()) {
            mail.otherFields << QStringLiteral("attached: ") + arg;
        } else {
            to += arg + QStringLiteral(", ");
        }
    }
    mail.to = splitAddresses(to);
    return mail;
}

// Claws Mail: --compose takes the next argument unless it starts with '-';
// --attach takes every following argument up to one starting with '-'.
inline ComposedMail readClaws(const QStringList& args) {
    ComposedMail mail;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--compose") && i + 1 < args.size() && !args[i + 1].startsWith(u'-')) {
            const ComposedMail fields = readMailto(args[++i], true);
            mail.to = fields.to;
            mail.cc = fields.cc;
            mail.bcc = fields.bcc;
            mail.subject = fields.subject;
            mail.body = fields.body;
            mail.otherFields += fields.otherFields;
            mail.attachments += fields.attachments;
        } else if (args[i] == QLatin1String("--attach")) {
            while (i + 1 < args.size() && !args[i + 1].startsWith(u'-'))
                mail.attachments << localFileOf(args[++i]);
        } else {
            mail.otherFields << args[i];
        }
    }
    return mail;
}

// The client families whose reading of a command line the models follow.
enum class ClientKind { Thunderbird, Evolution, KMail, ClawsMail, Other };

inline ComposedMail readAs(ClientKind kind, const QStringList& args) {
    switch (kind) {
    case ClientKind::Thunderbird: return readThunderbird(args);
    case ClientKind::Evolution: return readEvolution(args);
    case ClientKind::KMail: return readKMail(args);
    case ClientKind::ClawsMail: return readClaws(args);
    case ClientKind::Other: break;
    }
    ComposedMail mail;
    if (args.size() == 1)
        return readMailto(args[0], false);
    mail.otherFields << args;
    return mail;
}

// A private desktop: XDG folders in a temporary folder, a bin folder first
// in PATH, and a stand-in mail client that writes its arguments (NUL
// separated) to a record file. Restores the environment when it goes.
class TestDesktop {
public:
    TestDesktop() {
        for (const char* dir : {"data/applications", "datadirs", "config", "configdirs", "cache", "bin"})
            QDir().mkpath(path(QLatin1String(dir)));
        qputenv("PATH", (path(QStringLiteral("bin")) + u':' + qEnvironmentVariable("PATH")).toUtf8());
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", path(QStringLiteral("datadirs")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", path(QStringLiteral("configdirs")).toUtf8());
        qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        qputenv("RECORD_FILE", recordFile().toUtf8());
        for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DESKTOP_SESSION", "MATE_DESKTOP_SESSION_ID", "STANDIN_EXIT", "STANDIN_SLEEP"})
            qunsetenv(name);
    }
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    QString recordFile() const { return path(QStringLiteral("record")); }

    // Installs the stand-in under a program name in the bin folder.
    void installStandIn(const QString& programName) const {
        QFile script(path(QStringLiteral("bin/") + programName));
        script.open(QIODevice::WriteOnly);
        // STANDIN_SLEEP keeps it running, as a client that opened its own
        // window; STANDIN_EXIT is how it ends.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$RECORD_FILE\"\nsleep \"${STANDIN_SLEEP:-0}\"\n"
                     "exit \"${STANDIN_EXIT:-0}\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup);
    }

    // Registers a desktop file with this Exec line (and the extra lines of
    // its main group) as the mailto: handler.
    void registerHandler(const QString& exec, const QString& id = QStringLiteral("test-mail.desktop"),
                         const QByteArray& extraLines = {}) const {
        QFile desktop(path(QStringLiteral("data/applications/") + id));
        desktop.open(QIODevice::WriteOnly);
        desktop.write("[Desktop Entry]\nType=Application\nName=Test Mail\nExec=" + exec.toUtf8() + "\n" + extraLines +
                      "MimeType=x-scheme-handler/mailto;\n\n[Desktop Action Compose]\nExec=wrong %u\n");
        desktop.close();
        QFile list(path(QStringLiteral("config/mimeapps.list")));
        list.open(QIODevice::WriteOnly);
        list.write("[Default Applications]\nx-scheme-handler/mailto=" + id.toUtf8() + ";\n");
    }

    // The arguments the stand-in was started with, or nothing.
    std::optional<QStringList> recordedArguments() const {
        QFile record(recordFile());
        if (!record.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray all = record.readAll();
        QStringList args;
        for (const QByteArray& arg : all.split('\0'))
            args << QString::fromUtf8(arg);
        if (!args.isEmpty())
            args.removeLast(); // after the last NUL
        return args;
    }

private:
    ScopedEnvironment environment_{"PATH",
                                   "XDG_DATA_HOME",
                                   "XDG_DATA_DIRS",
                                   "XDG_CONFIG_HOME",
                                   "XDG_CONFIG_DIRS",
                                   "XDG_CACHE_HOME",
                                   "XDG_CURRENT_DESKTOP",
                                   "KDE_FULL_SESSION",
                                   "GNOME_DESKTOP_SESSION_ID",
                                   "DESKTOP_SESSION",
                                   "MATE_DESKTOP_SESSION_ID",
                                   "RECORD_FILE",
                                   "STANDIN_EXIT",
                                   "STANDIN_SLEEP"};
    QTemporaryDir dir_;
};

// Records what would be opened instead of opening it.
class RecordingOpener : public DesktopOpener {
public:
    RecordingOpener() { install(this); }
    ~RecordingOpener() override { install(nullptr); }
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return opens;
    }
    QList<QUrl> opened;
    // false: as a desktop where no program opens the address.
    bool opens = true;
};

// Takes the message instead of a desktop client and answers with a code.
class RecordingMailClient : public MailClient {
public:
    RecordingMailClient() { install(this); }
    ~RecordingMailClient() override { install(nullptr); }
    MailHandoverResult compose(const MailMessage& message) override {
        messages.append(message);
        if (duringCompose)
            duringCompose();
        return result;
    }
    std::optional<QList<PickedRecipient>> pickAddresses(const AddressDialogTexts& texts, unsigned editFields) override {
        pickCaptions.append(texts.caption);
        pickTexts.append(texts);
        pickEditFields.append(editFields);
        return picked;
    }
    QList<MailMessage> messages;
    MailHandoverResult result;
    std::function<void()> duringCompose;
    std::optional<QList<PickedRecipient>> picked;
    QStringList pickCaptions;
    QList<AddressDialogTexts> pickTexts;
    QList<unsigned> pickEditFields;
};
