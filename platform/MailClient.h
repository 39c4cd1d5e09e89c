#pragma once
// Hands a composed message to the user's own desktop mail client, whose
// compose window opens with it: the stand-in for the system's simple mail
// interface. The client is the desktop's handler of mailto: addresses;
// clients whose command lines are known (the Thunderbird family, Evolution,
// KMail, Claws Mail) also receive the attachments, any other receives a
// mailto: address without them and the caller tells the user where the
// files are.
//
// Safety: every program is started from an argument list, never through a
// shell, and every value (address, subject, body, file name) is encoded for
// the client's own parser, so that no value can add a recipient, a header,
// an attachment or a command-line option; only its own field changes.
//
// Attachments are copied into a per-user outbox folder before the hand-over
// and the client is given the copies: the client reads them when the user
// sends, long after the program has tidied up its own folder.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MailMessage {
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    QStringList attachments; // full paths
};

// Result codes of a hand-over, the same numbers the mail interface used.
namespace MailCode {
constexpr int Success = 0;
constexpr int UserAbort = 1;
constexpr int Failure = 2; // the client reported failure
constexpr int TooManyFiles = 9;
constexpr int TooManyRecipients = 10;
constexpr int AttachmentNotFound = 11;
constexpr int AttachmentOpenFailure = 12;
constexpr int TextTooLarge = 18;
constexpr int NoClient = -1; // no mail client registered, or it cannot start
} // namespace MailCode

struct MailHandoverResult {
    int code = MailCode::Success;
    // Copies of attachments the client could not take by itself; the user
    // attaches them in the compose window.
    QStringList attachmentsLeftOut;
};

// A recipient chosen in a mail client's address dialog.
struct PickedRecipient {
    int recipientClass = 1; // 1 to, 2 cc, 3 bcc
    QString address;
};

class MailClient {
public:
    virtual ~MailClient() = default;

    // Opens the client's compose window with the message.
    virtual MailHandoverResult compose(const MailMessage& message) = 0;

    // The client's address dialog: the chosen recipients, or nothing when
    // there is no such dialog or it was cancelled. Desktop clients offer no
    // such dialog to other programs.
    virtual std::optional<QList<PickedRecipient>> pickAddresses(const QString& caption, unsigned editFields);

    // The client in use: the desktop's unless a test installed another.
    static MailClient& current();
    // Installs a client (not owned); nullptr brings back the desktop's.
    static void install(MailClient* client);
};

// The desktop's mail client, found through its mailto: handler.
class DesktopMailClient final : public MailClient {
public:
    MailHandoverResult compose(const MailMessage& message) override;
};

// The pieces of the hand-over, open for tests.
namespace MailHandover {

enum class ClientKind { Thunderbird, Evolution, KMail, ClawsMail, Other };

// The desktop file id of the mailto: handler ("thunderbird.desktop"):
// asked of xdg-mime, else read from the mimeapps.list files.
std::optional<QString> defaultMailtoHandler();
// Where the desktop file of an id lives, searched in the XDG data folders.
std::optional<QString> desktopFilePath(const QString& desktopId);
// The Exec line of a desktop file's main group, as written.
std::optional<QString> readExec(const QString& desktopFilePath);
// Splits an Exec line into its arguments by the desktop entry rules
// (string escapes, double quotes); empty when the line is malformed.
QStringList splitExec(const QString& exec);
ClientKind identify(const QStringList& execArguments);

// One recipient line as a single mailbox: a line that a client would read
// as several recipients, as a group or as a URL (',', ';' or ':' outside
// quotes, unbalanced quotes) becomes one quoted string; line breaks become
// blanks.
QString safeRecipient(const QString& line);
// Percent-encodes everything but letters, digits, "-._~" and the extra
// characters given.
QString encodeComponent(const QString& text, const QString& keep = {});
// file:// address of a local path, every special character encoded.
QString fileUrl(const QString& path);
// mailto: address with recipients, subject and body (and attach= fields
// when asked for).
QString mailtoUrl(const MailMessage& message, bool withAttachments);
// The argument of Thunderbird's -compose option.
QString thunderbirdCompose(const MailMessage& message);

struct LaunchPlan {
    QString program;
    QStringList arguments;
    bool attachmentsIncluded = true;
};
// The command that opens the client of the Exec arguments with the message.
std::optional<LaunchPlan> planLaunch(const QStringList& execArguments, const MailMessage& message);

enum class LaunchOutcome { NotStarted, ArgumentsTooLarge, Running, ExitedOk, ExitedWithFailure };
// Starts a program from an argument list (no shell), detached from this
// process, and watches it for up to graceMs: a client that ends within that
// time has handed the message to a running instance (or failed); one that
// is still running has opened its window.
LaunchOutcome launch(const QString& program, const QStringList& arguments, int graceMs);

// $XDG_CACHE_HOME/parlora/outbox: the attachment copies of recent hand-overs.
QString outboxFolder();

} // namespace MailHandover
