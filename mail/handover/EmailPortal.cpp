/*
 * Sends a message to the desktop's Email portal over the session bus and waits for the user's
 * outcome. composeThroughPortal first checks that the bus offers the portal and opens every
 * attachment read-only, so the files travel as descriptors. It then subscribes to the Response
 * signal of the request object named by a fresh token, and only then makes the ComposeEmail call.
 * After the call it runs a local event loop until PortalResponse records the answer or the timeout
 * quits the loop, and maps the portal's number to a MailCode. runsInFlatpak is a separate file
 * check.
 */
#include "EmailPortal.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace MailHandover {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// How long the portal may take to start the client and answer.
constexpr int kResponseMs = 60000;

// The portal's request object for our token, known before the call so that
// its answer cannot come before we listen.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // The unique bus name such as ":1.42" loses its colon and has its dots turned into underscores
    // ("1_42"), the form the portal uses in request object paths.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

// Stops at the first file that cannot be opened and returns nothing, which the caller reports as
// AttachmentOpenFailure. An empty list of files gives an empty list of descriptors, not nothing.
std::optional<QList<QDBusUnixFileDescriptor>> openAttachments(const QStringList& files) {
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const QString& file : files) {
        // O_CLOEXEC keeps the descriptor from being inherited by any program started while it is
        // open.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        descriptors << QDBusUnixFileDescriptor(fd); // takes a copy
        ::close(fd);
    }
    return descriptors;
}

// The portal's Response codes are 0 for done and 1 for cancelled by the user; every other value
// counts as failure.
int codeOfResponse(uint response) {
    switch (response) {
    case 0: return MailCode::Success;
    case 1: return MailCode::UserAbort;
    default: return MailCode::Failure;
    }
}

} // namespace

// Receives the portal's answer to one request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    // Stays empty until the Response signal arrives; composeThroughPortal reads it after the wait.
    std::optional<uint> response;
    QEventLoop loop;

public Q_SLOTS:
    // The signal may arrive while the blocking call is still waiting for its reply. Then response
    // is already set and the loop is never entered.
    void received(uint code, const QVariantMap&) {
        response = code;
        loop.quit();
    }
};

bool runsInFlatpak() {
    // An empty or unset variable means the real sandbox marker is checked.
    const QString override = qEnvironmentVariable("PARLORA_FLATPAK_INFO");
    return QFileInfo::exists(override.isEmpty() ? QStringLiteral("/.flatpak-info") : override);
}

std::optional<int> composeThroughPortal(const MailMessage& message) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing is returned here so that the caller goes on and starts the client itself.
    if (!bus.isConnected() || !SessionBus::offers(bus, kPortalService))
        return std::nullopt;
    const auto attachments = openAttachments(message.attachments);
    if (!attachments)
        return MailCode::AttachmentOpenFailure;
    // The descriptor list must be known to the D-Bus type system before it is marshalled inside
    // the options map.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();

    // Id128 gives hex digits with no braces or dashes, so the token is a valid object path
    // element.
    const QString token = QStringLiteral("parlora") + QUuid::createUuid().toString(QUuid::Id128);
    PortalResponse answer;
    const QString path = requestPath(bus, token);
    // Listening starts before the call, on the path computed ahead, so an answer sent at once is
    // not lost.
    bus.connect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                &answer, SLOT(received(uint, QVariantMap)));

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("addresses"), message.to);
    options.insert(QStringLiteral("cc"), message.cc);
    options.insert(QStringLiteral("bcc"), message.bcc);
    options.insert(QStringLiteral("subject"), message.subject);
    options.insert(QStringLiteral("body"), message.body);
    options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(*attachments));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Email"), QStringLiteral("ComposeEmail"));
    // The empty string is the parent window identifier: no window is named.
    call << QString() << options;
    // The reply only acknowledges the request; the user's outcome comes later through the Response
    // signal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kResponseMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        bus.disconnect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                       QStringLiteral("Response"), &answer, SLOT(received(uint, QVariantMap)));
        // A portal without the Email interface is as good as none.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            return std::nullopt;
        // Any other bus error means a portal that refused the request, which is reported as
        // failure rather than a reason to fall back.
        return MailCode::Failure;
    }
    if (!answer.response) {
        // The timer bounds the wait. Excluding user input keeps clicks and keys in this program's
        // windows from being handled while the compose window is open.
        QTimer::singleShot(kResponseMs, &answer.loop, &QEventLoop::quit);
        answer.loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    bus.disconnect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                   &answer, SLOT(received(uint, QVariantMap)));
    // No answer within the timeout counts as failure.
    return answer.response ? codeOfResponse(*answer.response) : MailCode::Failure;
}

} // namespace MailHandover

#include "EmailPortal.moc"
