#include "HTTPGet.h"

#include "QtSafeFile.h"

#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>

#include <functional>
#include <mutex>
#include <optional>

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHeaders {
    curl_slist* list = nullptr;
    ~CurlHeaders() { curl_slist_free_all(list); }
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

bool isSuccess(long status) { return status >= 200 && status <= 299; }

using Failure = THTTPGet::Failure;

Failure failure(Failure::Kind kind, const QString& reason, long status = 0) { return Failure{kind, status, reason}; }

} // namespace

// What the worker needs, copied when the transfer starts, so that the
// caller may change the fields while it runs.
struct THTTPGet::Transfer {
    QByteArray url;
    QString fileName;
    QByteArray accept;
    QByteArray agent;
    bool useCache = false;
    std::chrono::milliseconds timeLimit{0};
    quint64 generation = 0;
    std::atomic<bool> cancelled{false};
};

namespace {

// The state of one running request, shared with libcurl's callbacks.
struct Receiver {
    CURL* curl = nullptr;
    files::ReplacementFile* file = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::function<void(qint64, qint64)> progress;
    qint64 total = -1;
    qint64 received = 0;
    std::optional<Failure> failed;

    // The status line and headers are in when the first block arrives.
    bool acceptHeaders() {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (!isSuccess(status)) {
            failed = failure(Failure::ServerStatus, QStringLiteral("the server answered with status %1").arg(status),
                             status);
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length < 0) {
            failed = failure(Failure::Unreadable, QStringLiteral("the server announced no length"));
            return false;
        }
        if (length > THTTPGet::MaxBodySize) {
            failed = failure(Failure::TooLarge,
                             QStringLiteral("the answer is larger than %1 bytes").arg(THTTPGet::MaxBodySize));
            return false;
        }
        total = length;
        return true;
    }

    size_t block(const char* data, size_t size) {
        if (cancelled->load())
            return 0;
        if (total < 0 && !acceptHeaders())
            return 0;
        if (received + qint64(size) > total) {
            failed = failure(Failure::Unreadable,
                             QStringLiteral("the server sent more than the %1 bytes it announced").arg(total));
            return 0;
        }
        if (!file->Write(data, size)) {
            failed = failure(Failure::NotWritten, QString::fromLocal8Bit(file->Problem().Text()));
            return 0;
        }
        received += qint64(size);
        progress(total, received);
        return size;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        return static_cast<Receiver*>(self)->block(data, size * count);
    }

    static int onTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Receiver*>(self)->cancelled->load() ? 1 : 0;
    }
};

void configureRequest(CURL* curl, const QByteArray& url, CurlHeaders& headers, std::chrono::milliseconds timeLimit,
                      char* errorText) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // A site that moved (to HTTPS, most likely) answers with a redirect;
    // never to another kind of address, such as file: or ftp:.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, THTTPGet::MaxRedirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // libcurl's own certificate store is the system's; both checks stay on.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(THTTPGet::BlockSize));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(THTTPGet::MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeLimit.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

// What a failed curl_easy_perform means for the user. A time-out before
// any connection stood is a missing connection; after it, a server that
// did not answer in time. A redirect libcurl would not follow (beyond the
// limit, or to a refused kind of address) is the server's own status; a
// redirect that was followed to a place that cannot be reached (or whose
// certificate is not trusted) is no connection.
Failure performFailure(CURL* curl, CURLcode result, const QString& reason) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    const bool redirect = status >= 300 && status <= 399;
    switch (result) {
    case CURLE_FILESIZE_EXCEEDED: return failure(Failure::TooLarge, reason);
    case CURLE_OPERATION_TIMEDOUT: return failure(connectTime > 0 ? Failure::TimedOut : Failure::NoConnection, reason);
    case CURLE_TOO_MANY_REDIRECTS: return failure(Failure::ServerStatus, reason, status);
    case CURLE_UNSUPPORTED_PROTOCOL: // a redirect to a refused kind of address, or an answer that is not HTTP at all
        return redirect ? failure(Failure::ServerStatus, reason, status) : failure(Failure::Unreadable, reason);
    case CURLE_WEIRD_SERVER_REPLY: return failure(Failure::Unreadable, reason);
    default: return failure(Failure::NoConnection, reason);
    }
}

} // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent) { initCurlOnce(); }

THTTPGet::~THTTPGet() { stopWorker(); }

void THTTPGet::stopWorker() {
    if (transfer_)
        transfer_->cancelled = true;
    if (worker_.joinable())
        worker_.join();
    transfer_.reset();
}

void THTTPGet::GetFile() {
    if (busy_)
        return;
    stopWorker(); // an aborted transfer may still be winding down
    auto transfer = std::make_shared<Transfer>();
    transfer->url = QStringLiteral("http://%1").arg(URL).toUtf8();
    transfer->fileName = FileName;
    transfer->accept = AcceptTypes.toUtf8();
    transfer->agent = Agent.toUtf8();
    transfer->useCache = UseCache;
    transfer->timeLimit = TimeLimit;
    transfer->generation = ++generation_;
    transfer_ = transfer;
    busy_ = true;
    worker_ = std::thread([this, transfer] { run(transfer); });
}

void THTTPGet::Abort() {
    if (transfer_)
        transfer_->cancelled = true;
    ++generation_;
    busy_ = false;
}

// Worker thread: everything it reports goes through queued calls, which
// the destructor outlives by joining the thread first.
void THTTPGet::run(std::shared_ptr<Transfer> transfer) {
    const quint64 generation = transfer->generation;
    auto fail = [&](const Failure& failure) {
        QFile::remove(transfer->fileName);
        if (!transfer->cancelled.load())
            QMetaObject::invokeMethod(
                this, [this, generation, failure] { deliverError(generation, failure); }, Qt::QueuedConnection);
    };

    // The answer is written beside the file and put in its place only when
    // it is complete.
    files::ReplacementFile file(files::LocalName(transfer->fileName));
    if (!file.IsOpen()) {
        fail(failure(Failure::NotWritten, QString::fromLocal8Bit(file.Problem().Text())));
        return;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        fail(failure(Failure::NoConnection, QStringLiteral("the HTTP client could not start")));
        return;
    }
    CurlHeaders headers;
    headers.add("Accept: " + transfer->accept);
    headers.add("User-Agent: " + transfer->agent);
    if (!transfer->useCache) {
        headers.add("Pragma: no-cache");
        headers.add("Cache-Control: no-cache");
    }
    char errorText[CURL_ERROR_SIZE] = {};
    configureRequest(curl, transfer->url, headers, transfer->timeLimit, errorText);

    Receiver receiver;
    receiver.curl = curl;
    receiver.file = &file;
    receiver.cancelled = &transfer->cancelled;
    receiver.progress = [this, generation](qint64 total, qint64 received) {
        QMetaObject::invokeMethod(
            this, [this, generation, total, received] { deliverProgress(generation, total, received); },
            Qt::QueuedConnection);
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Receiver::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Receiver::onTick);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver);

    const CURLcode result = curl_easy_perform(curl);
    // An empty body never reaches the write callback: its headers are
    // checked here.
    if (result == CURLE_OK && receiver.total < 0)
        receiver.acceptHeaders();
    std::optional<Failure> failed = receiver.failed;
    if (!failed && result != CURLE_OK)
        failed = performFailure(curl, result, QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)));
    curl_easy_cleanup(curl);

    if (transfer->cancelled.load()) {
        QFile::remove(transfer->fileName);
    } else if (failed) {
        fail(*failed);
    } else if (receiver.received != receiver.total) {
        fail(failure(
            Failure::NoConnection,
            QStringLiteral("the answer ended after %1 of %2 bytes").arg(receiver.received).arg(receiver.total)));
    } else if (!file.Commit()) {
        fail(failure(Failure::NotWritten, QString::fromLocal8Bit(file.Problem().Text())));
    } else {
        const QString fileName = transfer->fileName;
        const qint64 size = receiver.received;
        QMetaObject::invokeMethod(
            this, [this, generation, fileName, size] { deliverDone(generation, fileName, size); },
            Qt::QueuedConnection);
    }
}

void THTTPGet::deliverProgress(quint64 generation, qint64 total, qint64 received) {
    if (current(generation))
        emit OnProgress(total, received);
}

void THTTPGet::deliverDone(quint64 generation, const QString& fileName, qint64 size) {
    if (!current(generation))
        return;
    busy_ = false;
    emit OnDoneFile(fileName, size);
}

void THTTPGet::deliverError(quint64 generation, const Failure& failure) {
    if (!current(generation))
        return;
    busy_ = false;
    emit OnError(failure);
}
