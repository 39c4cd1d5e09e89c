/*
 * Serves one scripted HTTP/1.0 reply per connection on a loopback port from a background thread.
 * The constructor binds and listens before starting the thread. serve accepts one client at a
 * time, and answerOne records its request head under the mutex. It then sends the reply whole,
 * byte by byte, or not at all until hang-up. Every wait goes through a short poll so the stop_
 * flag is seen promptly.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds how long any loop takes to notice stop_, and so how long the destructor waits.
constexpr int kPollMs = 20;

// A socket bound to 127.0.0.1 on a port the system picks.
int boundSocket(quint16& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Port 0 from the zeroed address lets bind pick a free port, which getsockname reads back.
    port = ntohs(address.sin_port);
    return fd;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kPollMs) > 0;
}

} // namespace

QByteArray TestHttpServer::answer(int status, const QByteArray& body, bool withLength, qint64 announcedLength) {
    QByteArray head = "HTTP/1.0 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(announcedLength >= 0 ? announcedLength : body.size()) + "\r\n";
    return head + "\r\n" + body;
}

QByteArray TestHttpServer::redirect(int status, const QByteArray& location) {
    const QByteArray body = "<html>Moved to " + location + "</html>";
    return "HTTP/1.0 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TestHttpServer::TestHttpServer(Reply reply) : reply_(std::move(reply)) {
    listener_ = boundSocket(port_);
    ::listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

QString TestHttpServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

QByteArrayList TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

quint16 TestHttpServer::closedPort() {
    quint16 port = 0;
    ::close(boundSocket(port));
    return port;
}

void TestHttpServer::serve() {
    while (!stop_) {
        if (!readable(listener_))
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answerOne(client);
        ::close(client);
    }
}

void TestHttpServer::waitUntilStopOrHangUp(int client) {
    char buffer[1024];
    while (!stop_) {
        if (readable(client) && ::recv(client, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void TestHttpServer::answerOne(int client) {
    QByteArray head;
    // Only the head up to the blank line is read; a request body is never consumed.
    while (!stop_ && !head.contains("\r\n\r\n")) {
        if (!readable(client))
            continue;
        char buffer[1024];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, n);
    }
    {
        std::lock_guard lock(mutex_);
        requests_.append(head);
    }
    if (reply_.silent) {
        waitUntilStopOrHangUp(client);
        return;
    }
    const QByteArray& bytes = reply_.bytes;
    // With a pause set, each byte goes out in its own send after the pause; otherwise the loop
    // repeats only when send takes part of the reply.
    const qsizetype step = reply_.perByte.count() > 0 ? 1 : bytes.size();
    qsizetype at = 0;
    while (at < bytes.size() && !stop_) {
        if (step == 1)
            std::this_thread::sleep_for(reply_.perByte);
        const ssize_t n = ::send(client, bytes.constData() + at, std::min(step, bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return; // the client went away
        at += n;
        sent_ += n;
    }
}
