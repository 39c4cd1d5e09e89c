#pragma once
// Downloads one file over HTTP into a local file, on a worker thread.
// The caller sets URL (a host, optionally with ":port", and a path, such as
// "www.example.org/version.upd") and FileName, then calls GetFile, which
// returns at once. OnProgress follows every block received; then exactly
// one of OnDoneFile or OnError ends the transfer. All three arrive on the
// thread that owns the object (the user-interface thread), in that order.
//
// The request is an HTTP/1.0 GET over port 80 unless URL names a port, with
// the Agent and AcceptTypes given, caches bypassed (no-cache) unless
// UseCache, no referrer and no credentials; the proxy comes from the usual
// environment variables (http_proxy, https_proxy, no_proxy). The body is
// read in blocks of at most BlockSize bytes. Up to MaxRedirects redirects
// are followed, to http and https addresses only (a site that moved to
// HTTPS stays reachable); https is checked against the system's
// certificates, peer and host name.
//
// A transfer fails (OnError, and FileName is removed) when the server
// cannot be reached, answers with a status outside 200-299 (a redirect
// beyond the limit included), announces no Content-Length or more than
// MaxBodySize bytes, the body ends before the announced length, or the
// whole transfer takes longer than TimeLimit. The failure says which of
// these it was, so that the user can be told more than "no connection".
// Abort and destruction stop a running transfer: its callbacks are never
// delivered and the partly written file is removed.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class THTTPGet : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 BlockSize = 1025;
    static constexpr qint64 MaxBodySize = 64 * 1024;
    static constexpr long MaxRedirects = 3;

    // Why a transfer failed.
    struct Failure {
        enum Kind {
            NoConnection, // the server could not be reached, or the connection broke off
            ServerStatus, // the server answered with Status, outside 200-299
            TooLarge,     // more than MaxBodySize bytes announced or sent
            TimedOut,     // connected, but the answer was not complete within TimeLimit
            Unreadable,   // not an HTTP answer, or one without a length
            NotWritten,   // FileName could not be written
        };
        Kind kind = NoConnection;
        long status = 0; // the status code of the server's last answer; 0 without one
        QString reason;  // what went wrong in detail, for diagnostics
    };

    explicit THTTPGet(QObject* parent = nullptr);
    ~THTTPGet() override;

    QString URL;
    QString FileName;
    QString AcceptTypes = QStringLiteral("*/*");
    QString Agent = QStringLiteral("UtilMind HTTPGet");
    bool UseCache = false;
    // The whole transfer, connecting included, ends within this time.
    std::chrono::milliseconds TimeLimit{30000};

    // Starts the transfer of URL into FileName; ignored while one runs.
    void GetFile();
    // Stops the running transfer without any further callback.
    void Abort();
    // A transfer has started and its last callback has not been delivered.
    bool Busy() const { return busy_; }

signals:
    // TotalSize: the Content-Length announced; Readed: bytes received so far.
    void OnProgress(qint64 TotalSize, qint64 Readed);
    void OnDoneFile(const QString& FileName, qint64 FileSize);
    // The caller tells the user by failure.kind.
    void OnError(const THTTPGet::Failure& failure);

private:
    struct Transfer;
    void run(std::shared_ptr<Transfer> transfer);
    void deliverProgress(quint64 generation, qint64 total, qint64 received);
    void deliverDone(quint64 generation, const QString& fileName, qint64 size);
    void deliverError(quint64 generation, const Failure& failure);
    bool current(quint64 generation) const { return busy_ && generation == generation_; }
    void stopWorker();

    std::thread worker_;
    std::shared_ptr<Transfer> transfer_;
    quint64 generation_ = 0;
    bool busy_ = false;
};
