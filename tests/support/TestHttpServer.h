#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for one test: it answers every
// connection with the same scripted reply (optionally a byte at a time, to
// stand for a slow line) and keeps the requests it received, as they came
// over the wire. It runs on its own thread.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class TestHttpServer {
public:
    struct Reply {
        QByteArray bytes;                    // status line, headers, body
        std::chrono::milliseconds perByte{0}; // pause before each byte
    };

    // A reply with the given status and body; withLength: announce the
    // body's length (announcedLength when it is not negative).
    static QByteArray answer(int status, const QByteArray& body, bool withLength = true, qint64 announcedLength = -1);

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

    Reply reply_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    mutable std::mutex mutex_;
    QByteArrayList requests_;
    std::thread thread_;
};
