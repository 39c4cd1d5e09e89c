#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for one test: it answers every
// connection with the same scripted reply (optionally a byte at a time, to
// stand for a slow line, or never, to stand for a server that hangs) and
// keeps the requests it received, as they came over the wire. It runs on
// its own thread. A chain of redirects is a chain of servers.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    struct Reply {
        QByteArray bytes;                     // status line, headers, body
        std::chrono::milliseconds perByte{0}; // pause before each byte
        bool silent = false;                  // read the request, then never answer
    };

    // A reply with the given status and body; withLength: announce the
    // body's length (announcedLength when it is not negative).
    static QByteArray answer(int status, const QByteArray& body, bool withLength = true, qint64 announcedLength = -1);
    // A redirect with the given status to location, with a short page.
    static QByteArray redirect(int status, const QByteArray& location);

    explicit TestHttpServer(Reply reply);
    ~TestHttpServer();

    // "127.0.0.1:port", the form a web site host with a port takes.
    QString host() const;
    quint16 port() const { return port_; }
    // Every request received so far, head only (up to the blank line).
    QByteArrayList requests() const;
    // Bytes of the reply written so far on all connections.
    qint64 bytesSent() const { return sent_.load(); }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

private:
    void serve();
    void answerOne(int client);
    void waitUntilStopOrHangUp(int client);

    Reply reply_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    mutable std::mutex mutex_;
    QByteArrayList requests_;
    std::thread thread_;
};

// A chain of servers: each of the first `redirects` answers with a redirect
// of the given status to the next one's "/version.upd", and the last one
// with the final reply.
struct TestRedirectChain {
    TestRedirectChain(int redirects, int status, TestHttpServer::Reply finalReply) {
        servers.push_back(std::make_unique<TestHttpServer>(std::move(finalReply)));
        for (int i = 0; i < redirects; ++i) {
            const QByteArray next = "http://" + servers.back()->host().toLatin1() + "/version.upd";
            servers.push_back(
                std::make_unique<TestHttpServer>(TestHttpServer::Reply{TestHttpServer::redirect(status, next)}));
        }
    }
    // Where the chain starts.
    QString host() const { return servers.back()->host(); }
    const TestHttpServer& last() const { return *servers.front(); }

    std::vector<std::unique_ptr<TestHttpServer>> servers; // from the last to the first
};
