#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// One request per connection: "ACTIVATE <token>\n", answered "OK\n" once the
// running program has handled it.
const QByteArray kRequest = QByteArrayLiteral("ACTIVATE ");
const QByteArray kAnswer = QByteArrayLiteral("OK\n");
// A token is a short opaque text; anything longer is not a request of ours.
constexpr qsizetype kMaxRequestBytes = 4096;
constexpr int kRetryMs = 100;

QString folderKey(const QString& programFolder) {
    const QFileInfo info(programFolder);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// A token travels on one line: line breaks would end the request early.
QByteArray oneLine(const QString& token) {
    QByteArray bytes = token.toUtf8();
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    return bytes.left(kMaxRequestBytes - kRequest.size() - 1);
}

} // namespace

SingleInstance::SingleInstance(const QString& programFolder, const QString& runtimeFolder, QObject* parent)
    : QObject(parent) {
    const QString folder = runtimeFolder.isEmpty() ? userRuntimeFolder() : runtimeFolder;
    const QString base = QDir(folder).filePath(QStringLiteral("parlora-") + folderKey(programFolder));
    lockPath_ = base + QStringLiteral(".lock");
    serverPath_ = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

QString SingleInstance::userRuntimeFolder() {
    // Qt checks $XDG_RUNTIME_DIR (owner, mode 0700) and makes a private
    // folder of its own when the variable is unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::activationTokenFromEnvironment() {
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

SingleInstance::Claim SingleInstance::claim(const QString& activationToken, int answerWaitMs) {
    if (!QDir().mkpath(QFileInfo(lockPath_).absolutePath())) {
        error_ = QStringLiteral("The folder %1 cannot be made.").arg(QFileInfo(lockPath_).absolutePath());
        return Claim::Failed;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Only a dead owner's lock is taken over, however old a live one is.
    lock_->setStaleLockTime(0);
    const QDeadlineTimer deadline(answerWaitMs);
    while (true) {
        if (lock_->tryLock(0))
            return listen() ? Claim::Owner : Claim::Failed;
        if (lock_->error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("The lock %1 cannot be made.").arg(lockPath_);
            return Claim::Failed;
        }
        // The owner may be between taking the lock and listening, or busy.
        if (handOver(activationToken, int(qMin<qint64>(deadline.remainingTime(), 2000))))
            return Claim::HandedOver;
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("The program that holds %1 does not answer.").arg(lockPath_);
            return Claim::NoAnswer;
        }
        QThread::msleep(kRetryMs);
    }
}

bool SingleInstance::listen() {
    // A socket left by a program that was killed would make listen() fail.
    QLocalServer::removeServer(serverPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverPath_)) {
        error_ = QStringLiteral("Later starts cannot be told to %1: %2").arg(serverPath_, server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->property("answered").toBool())
            return;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequestBytes)
                socket->abort();
            return;
        }
        QByteArray line = socket->readLine(kMaxRequestBytes);
        if (!line.endsWith('\n') || !line.startsWith(kRequest)) {
            socket->abort();
            return;
        }
        line.chop(1);
        socket->setProperty("answered", true);
        emit activationRequested(QString::fromUtf8(line.mid(kRequest.size())));
        socket->write(kAnswer);
        socket->disconnectFromServer();
    });
}

bool SingleInstance::handOver(const QString& token, int waitMs) {
    QLocalSocket socket;
    socket.connectToServer(serverPath_);
    if (!socket.waitForConnected(qMax(waitMs, 1)))
        return false;
    socket.write(kRequest + oneLine(token) + '\n');
    if (!socket.waitForBytesWritten(qMax(waitMs, 1)))
        return false;
    QByteArray answer;
    const QDeadlineTimer deadline(qMax(waitMs, 1));
    while (!answer.endsWith('\n') && socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer == kAnswer;
}
